#pragma once
#include <string_view>

namespace quendix {

// The options as help lists them, and where to read more: a row is too
// narrow for both.
extern const std::string_view options_list;
extern const std::string_view more_help;

} // namespace quendix
