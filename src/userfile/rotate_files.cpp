#include "userfile/rotate_files.hpp"

#include "userfile/file_failure.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace quendix {
namespace {

// The answers of a file system that has no hard links (FAT, as shared with
// DOS emulators) or will not give one for this file.
bool hard_links_refused(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS;
}

// The renames last through a power loss only once the directory is on disk.
bool sync_current_directory() {
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // EINVAL: this file system cannot force a directory; nothing to wait for.
    const bool synced = fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

} // namespace

void rotate_files(console& con, text_attr startup_attribute, const user_file_names& names) {
    if (entry_exists(names.backup) && unlink(names.backup) != 0)
        abort_on_file(con, startup_attribute, "Cannot delete ", names.backup, errno);

    // A second name for the old file, so that the user file stays present
    // until the new one replaces it in a single rename.
    const bool linked = link(names.user_file, names.backup) == 0;
    if (!linked) {
        if (!hard_links_refused(errno) || std::rename(names.user_file, names.backup) != 0)
            abort_on_file(con, startup_attribute, "Cannot rename ", names.user_file, errno);
    }

    if (std::rename(names.new_file, names.user_file) != 0) {
        const int error = errno;
        if (!linked) (void)std::rename(names.backup, names.user_file);
        abort_on_file(con, startup_attribute, "Cannot rename ", names.new_file, error);
    }

    if (!sync_current_directory())
        abort_on_file(con, startup_attribute, "Cannot write ", "the current directory", errno);
}

} // namespace quendix
