#pragma once
#include "console/console.hpp"

#include <string_view>

namespace quendix {

// The framed title block on rows 5 to 10; leaves the cursor behind the
// contact line on row 9.
void draw_banner(console& con, std::string_view version_text);

} // namespace quendix
