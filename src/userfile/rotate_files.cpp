#include "userfile/rotate_files.hpp"

#include "userfile/file_failure.hpp"
#include "userfile/file_system.hpp"

namespace quendix {

void rotate_files(console& con, text_attr startup_attribute, const user_file_names& names,
                  file_handle user_file) {
    // A backup that is the user file under a second name (as a run ended
    // between its backup link and the install leaves it) is kept already.
    if (!fs::is_name_of(user_file, names.backup)) {
        if (fs::entry_exists(names.backup) && !fs::remove_file(names.backup))
            abort_on_file(con, startup_attribute, "Cannot delete ", names.backup, fs::last_error());

        // The old file is kept under the backup's name (a second name, or a
        // copy on the disk) before the new one replaces it in a single step,
        // so that the user file stays present throughout.
        if (fs::keep_as_backup(names.user_file, user_file, names.backup) == fs::kept_as::failed)
            abort_on_file(con, startup_attribute, "Cannot rename ", names.user_file,
                          fs::last_error());
    }
    // Closed before the install: Windows replaces no file that is held open.
    fs::close_file(user_file);

    if (!fs::replace_file(names.new_file, names.user_file))
        abort_on_file(con, startup_attribute, "Cannot rename ", names.new_file, fs::last_error());

    if (!fs::sync_current_directory())
        abort_on_file(con, startup_attribute, "Cannot write ", "the current directory",
                      fs::last_error());
}

} // namespace quendix
