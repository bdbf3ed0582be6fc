#pragma once
#include <string_view>

namespace quendix {

// The command as the usage text shows it typed: a POSIX shell finds it only
// in lower case, Windows whatever its case.
extern const std::string_view usage_form;    // the command and its two values
extern const std::string_view usage_example; // the command with V-SYSOP 45
// The options as help lists them, and where to read more: a row is too
// narrow for both.
extern const std::string_view options_list;
extern const std::string_view more_help;

} // namespace quendix
