#pragma once
#include "console/console.hpp"
#include "userfile/file_names.hpp"
#include "userfile/file_system.hpp"
#include "userfile/settable_lines.hpp"

namespace quendix {

// Writes the new user file from the first lines of the user file, each
// settable line with a new value replaced by it, and shows each old value
// above its new one. Returns only when the new file is complete and on
// disk; on any failure it ends the run, and the ending removes the new
// file. Both files are the caller's, open, and stay open.
void update_user_info(console& con, text_attr startup_attribute, const user_file_names& names,
                      const new_values& values, file_handle user_file, file_handle new_file);

} // namespace quendix
