#pragma once
#include <string>

namespace quendix {

// Why the last call failed: errno on POSIX systems, Windows' last error on
// Windows.
int last_error_number();

// The system's text for such an error, in UTF-8 on one line; "Unknown error"
// for 0 or where the system has no text for it.
std::string error_text(int error_number);

// The system's own text for a nonzero error; empty where it has none.
std::string system_error_text(int error_number);

} // namespace quendix
