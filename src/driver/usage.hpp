#pragma once
#include "console/console.hpp"

namespace quendix {

// The usage text on rows 12 to 17, then the ending with `status`: 0 when
// help was asked for, 1 when the arguments were missing.
[[noreturn]] void show_usage(console& con, text_attr startup_attribute, int status);

} // namespace quendix
