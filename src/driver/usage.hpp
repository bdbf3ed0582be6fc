#pragma once
#include "console/console.hpp"

namespace quendix {

// The usage text on rows 12 to 17, then the ending with status 1: the
// values were missing.
[[noreturn]] void show_usage(console& con, text_attr startup_attribute);

// The usage text and the options below it on rows 18 and 19, then the
// ending with status 0.
[[noreturn]] void show_help(console& con, text_attr startup_attribute);

} // namespace quendix
