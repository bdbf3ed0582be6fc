#include "userfile/rotate_files.hpp"

#include "userfile/directory_lock.hpp"
#include "userfile/file_failure.hpp"
#include "userfile/file_system.hpp"
#include "userfile/unfinished_files.hpp"

#include <chrono>

namespace quendix {
namespace {

using clock_type = std::chrono::steady_clock;

} // namespace

void rotate_files(console& con, text_attr startup_attribute, const user_file_names& names,
                  file_handle user_file, file_handle new_file) {
    // A run whose turn was taken over (held up past the others' patience)
    // touches no backup.
    if (!fs::holds_bytes_of(names.new_file, new_file, true))
        abort_on_changed_file(con, startup_attribute, names.new_file);
    // A backup that is the user file under a second name (as a run ended
    // between its backup link and the install leaves it) is kept already.
    bool moved_away = false;
    if (!fs::is_name_of(user_file, names.backup)) {
        if (!fs::remove_if_present(names.backup))
            abort_on_file(con, startup_attribute, "Cannot delete ", names.backup,
                          last_error_number());

        // The old file is kept under the backup's name (a second name, or a
        // copy on the disk) before the new one replaces it in a single step,
        // so that the user file stays present throughout.
        const fs::kept_as kept = fs::keep_as_backup(names.user_file, user_file, names.backup);
        if (kept == fs::kept_as::failed)
            abort_on_file(con, startup_attribute, "Cannot rename ", names.user_file,
                          last_error_number());
        moved_away = kept == fs::kept_as::renamed;
    }
    if (moved_away) {
        // DOS: the user file's name is free, and one program runs at a
        // time. Nothing stands between the two renames, and where the
        // install fails the old file goes back under its name.
        fs::close_file(user_file);
        if (!fs::replace_file(new_file, names.new_file, names.user_file)) {
            const int error = last_error_number();
            fs::move_back(names.backup, names.user_file);
            abort_on_file(con, startup_attribute, "Cannot rename ", names.new_file, error);
        }
        fs::hand_over(new_file);
        fs::sync_current_directory();
        fs::close_file(new_file);
        return;
    }
    // The second name is given by name: whatever was put under the user
    // file's name since the read is no backup of what this run replaces.
    if (!fs::holds_bytes_of(names.backup, user_file, false))
        abort_on_changed_file(con, startup_attribute, names.user_file);
    // A later run that replaces our file makes a backup of its own.
    std::uint64_t read_bytes = 0;
    const bool digested = fs::digest_of(names.backup, read_bytes);
    // Closed before the install: Windows replaces no file that is held open.
    fs::close_file(user_file);

    // Only our own file, whole and guarded, goes in: a name that another
    // run's file has come under since is left to that run. Where runs tell
    // a live file by its changes, a run held up for the others' patience
    // loses its turn, and the rename, which goes by name, would put in
    // the file of the run that took it. The touch starts every waiter's
    // patience again, so a rename done well within it is surely ours.
    const auto in_time = fs::unsure_patience - std::chrono::seconds(1);
    bool touched = false;
    clock_type::time_point touched_at;
    for (int tries = 0;; ++tries) {
        touched_at = clock_type::now();
        // Also where a lock keeps our turn: other machines may reach this
        // disk through a share, and their runs go by the file's changes.
        touched = fs::touch_file(new_file);
        if (!fs::holds_bytes_of(names.new_file, new_file, true))
            abort_on_changed_file(con, startup_attribute, names.new_file);
        if (clock_type::now() - touched_at < in_time || tries == 2) break;
    }
    if (!fs::replace_file(new_file, names.new_file, names.user_file))
        abort_on_file(con, startup_attribute, "Cannot rename ", names.new_file,
                      last_error_number());
    const bool renamed_in_time = touched && clock_type::now() - touched_at < in_time;
    const bool surely_ours = renamed_in_time || fs::turn_kept_while_running();
    // The file is the user file now: no ending removes it.
    fs::hand_over(new_file);

    // Held up for longer, the run cannot tell what it renamed: the file of
    // a run that took its turn over, and through a FUSE mount the name
    // can even show our own bytes where the other file went in.
    if (!surely_ours) abort_on_changed_file(con, startup_attribute, names.user_file);
    // The rename ended our turn: a later run may have replaced our file
    // already, keeping it as its backup, and the run after that may be
    // making its own. Only our backup, still the bytes we read, says that
    // another file went in.
    std::uint64_t backup_now = 0;
    if (!fs::holds_bytes_of(names.user_file, new_file, true) &&
        !fs::holds_bytes_of(names.backup, new_file, false) &&
        (!digested || (fs::digest_of(names.backup, backup_now) && backup_now == read_bytes)))
        abort_on_changed_file(con, startup_attribute, names.user_file);
    if (!fs::sync_current_directory())
        abort_on_file(con, startup_attribute, "Cannot write ", "the current directory",
                      last_error_number());
    // The turn ends with the lock.
    fs::close_file(new_file);
}

} // namespace quendix
