#pragma once
#include <chrono>

namespace quendix {

// Waits while another program holds the file open against its replacement
// (see fs::held_open), looking again every few milliseconds; true once it
// is free, false when it is still held at `deadline`.
bool wait_while_held(const char* name, std::chrono::steady_clock::time_point deadline);

} // namespace quendix
