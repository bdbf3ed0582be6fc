#pragma once
#include "console/console.hpp"
#include "userfile/file_names.hpp"
#include "userfile/file_system.hpp"

namespace quendix {

// Puts the new file in the place of the user file and keeps the replaced
// one as the backup, dropping an older backup. The user file is never
// missing: the backup is a second name or a copy of it before the new file
// replaces it in one step; but on DOS, which renames no file over another,
// its name moves to the backup and is free until the new file takes it. Any step that fails ends the run with its
// message. Until the replacement the user file holds the old text; when
// only the directory could not be forced to disk, it holds the new one.
// `user_file` is the user file as the update read it; it is closed here.
void rotate_files(console& con, text_attr startup_attribute, const user_file_names& names,
                  file_handle user_file);

} // namespace quendix
