#pragma once
#include "console/console.hpp"
#include "userfile/file_names.hpp"
#include "userfile/file_system.hpp"

#include <string_view>

namespace quendix {

// Writes the new user file from the first 18 lines of the user file, line 8
// replaced by `time_left` and line 12 by `security_level` where they are not
// empty, and shows each old value above its new one. Returns only when the
// new file is complete, on disk and closed; on any failure it ends the run.
// The user file is returned still open, for the rotation's backup copy.
[[nodiscard]] fs::file_handle update_user_info(console& con, text_attr startup_attribute,
                                               const user_file_names& names,
                                               std::string_view security_level,
                                               std::string_view time_left);

} // namespace quendix
