#pragma once
#include "console/console.hpp"
#include "userfile/file_names.hpp"
#include "userfile/file_system.hpp"

namespace quendix {

// Puts the new file in the place of the user file and keeps the replaced
// one as the backup, dropping an older backup. The user file is never
// missing: the backup is a second name or a copy of it before the new file
// replaces it in one step; on DOS, which renames no file over another, its
// name moves to the backup and is free until the new file takes it. Before
// the install the backup must hold the bytes the run read and the new
// file's name this run's file, whole and guarded; after it the user file's
// name must: else the run ends with its message, and takes nothing of
// anybody else's away. Any step that fails ends the run with its message.
// Both files are closed here.
void rotate_files(console& con, text_attr startup_attribute, const user_file_names& names,
                  file_handle user_file, file_handle new_file);

} // namespace quendix
