#pragma once
#include "console/console.hpp"

namespace quendix {

// The usage text on rows 12 to 17, then the failure ending.
[[noreturn]] void show_usage(console& con, text_attr startup_attribute);

} // namespace quendix
