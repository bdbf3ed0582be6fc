#include "userfile/rotate_files.hpp"

#include "userfile/file_failure.hpp"
#include "userfile/file_system.hpp"

namespace quendix {

void rotate_files(console& con, text_attr startup_attribute, const user_file_names& names) {
    // Looked at once more before the old backup goes: a user file that
    // cannot be replaced now would cost the backup for nothing.
    if (fs::held_open(names.user_file)) abort_on_held_file(con, startup_attribute, names.user_file);
    if (fs::entry_exists(names.backup) && !fs::remove_file(names.backup))
        abort_on_file(con, startup_attribute, "Cannot delete ", names.backup, fs::last_error());

    // The old file is kept under the backup's name (a second name, or a copy
    // on the disk) before the new one replaces it in a single step, so that
    // the user file stays present throughout.
    if (fs::keep_as_backup(names.user_file, names.backup) == fs::kept_as::failed)
        abort_on_file(con, startup_attribute, "Cannot rename ", names.user_file, fs::last_error());

    if (!fs::replace_file(names.new_file, names.user_file))
        abort_on_file(con, startup_attribute, "Cannot rename ", names.new_file, fs::last_error());

    if (!fs::sync_current_directory())
        abort_on_file(con, startup_attribute, "Cannot write ", "the current directory",
                      fs::last_error());
}

} // namespace quendix
