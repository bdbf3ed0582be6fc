#pragma once
#include "console/console.hpp"
#include "userfile/file_names.hpp"
#include "userfile/file_system.hpp"

namespace quendix {

// Puts the new file in the place of the user file and keeps the replaced
// one as the backup, dropping an older backup. The user file is never
// missing where the file system has hard links. Any step that fails ends
// the run with its message; the user file then holds the old text.
// `user_file` is the user file as the update read it; it is closed here.
void rotate_files(console& con, text_attr startup_attribute, const user_file_names& names,
                  fs::file_handle user_file);

} // namespace quendix
