#pragma once
#include <string>

namespace quendix {

// Why the last call failed: errno on POSIX systems, Windows' last error on
// Windows.
int last_error_number();

// The system's text for such an error, in UTF-8 on one line.
std::string error_text(int error_number);

} // namespace quendix
