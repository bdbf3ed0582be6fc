#pragma once
#include <string_view>

namespace quendix {

// The command as the usage text shows it typed: a POSIX shell finds it only
// in lower case, Windows whatever its case.
extern const std::string_view usage_form;    // the command and its two values
extern const std::string_view usage_example; // the command with V-SYSOP 45

} // namespace quendix
