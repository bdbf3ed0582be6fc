#pragma once
#include "console/console.hpp"
#include "userfile/file_names.hpp"
#include "userfile/file_system.hpp"
#include "userfile/settable_lines.hpp"

namespace quendix {

// Writes the new user file from the first lines of the user file, each
// settable line with a new value replaced by it, and shows each old value
// above its new one. Returns only when the new file is complete, on disk and
// closed; on any failure it ends the run. The user file is returned still
// open, for the rotation's backup copy.
[[nodiscard]] file_handle update_user_info(console& con, text_attr startup_attribute,
                                           const user_file_names& names, const new_values& values);

} // namespace quendix
