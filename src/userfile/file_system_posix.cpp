#include "userfile/file_system.hpp"

#include "console/fd_output.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quendix::fs {
namespace {

int descriptor(file_handle file) {
    return static_cast<int>(file);
}

// Closes a descriptor that is given up on, keeping the reason for the failure.
file_handle give_up(int fd, int error) {
    ::close(fd);
    errno = error;
    return no_file;
}

// The answers of a file system that has no hard links (FAT, as shared with
// DOS emulators) or will not give one for this file.
bool hard_links_refused(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS;
}

} // namespace

int last_error() {
    return errno;
}

bool entry_exists(const char* name) {
    struct stat st {};
    if (lstat(name, &st) == 0) return true;
    return errno != ENOENT && errno != ENOTDIR;
}

file_handle open_user_file(const char* name) {
    // A link is not followed: planted beside a root run it would make the
    // new file a copy of whatever it names, with that file's owner.
    const int fd = ::open(name, O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return no_file;
    struct stat st {};
    if (fstat(fd, &st) != 0) return give_up(fd, errno);
    if (!S_ISREG(st.st_mode)) return give_up(fd, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    return fd;
}

namespace {

// A file left under the new file's name by an earlier run is deleted: its
// owner or anyone else may still hold it open, so it is never written. Any
// other entry there was planted, and stays as it is.
bool clear_leftover(const char* name) {
    struct stat st {};
    if (lstat(name, &st) != 0) return errno == ENOENT;
    if (S_ISLNK(st.st_mode)) {
        errno = ELOOP;
    } else if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
    } else if (st.st_nlink > 1) {
        errno = EMLINK; // a second name of another file
    } else {
        return unlink(name) == 0 || errno == ENOENT;
    }
    return false;
}

} // namespace

file_handle open_new_file(const char* name, file_handle user_file) {
    struct stat like {};
    if (fstat(descriptor(user_file), &like) != 0) return no_file;
    // The permission bits alone: a set-ID bit copied onto a file that root
    // creates for another owner would hand out root's rights.
    const mode_t wanted = like.st_mode & 0777;
    if (!clear_leftover(name)) return no_file;
    // Made here and now, or not at all: whatever appears under the name
    // after the deletion is somebody else's.
    const int fd =
        ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, wanted);
    if (fd < 0) return no_file;
    // Some file systems keep no owners or permissions: a refusal counts only
    // where the file is left with another owner, or wider open.
    struct stat st {};
    if (geteuid() == 0 && fchown(fd, like.st_uid, like.st_gid) != 0) {
        const int error = errno;
        if (fstat(fd, &st) != 0 || st.st_uid != like.st_uid || st.st_gid != like.st_gid)
            return give_up(fd, error);
    }
    if (fchmod(fd, wanted) != 0) {
        const int error = errno;
        if (fstat(fd, &st) != 0 || (st.st_mode & 07777 & ~wanted) != 0) return give_up(fd, error);
    }
    return fd;
}

long read_some(file_handle file, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(descriptor(file), buffer, size);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

bool write_all(file_handle file, std::string_view bytes) {
    return quendix::write_all(descriptor(file), bytes);
}

bool force_to_disk(file_handle file) {
    // EINVAL: this file system cannot force its data; nothing to wait for.
    return fsync(descriptor(file)) == 0 || errno == EINVAL;
}

bool close_file(file_handle file) {
    return ::close(descriptor(file)) == 0;
}

bool remove_file(const char* name) {
    return unlink(name) == 0;
}

kept_as keep_as_backup(const char* user_file, const char* backup) {
    if (link(user_file, backup) == 0) return kept_as::second_name;
    if (hard_links_refused(errno) && std::rename(user_file, backup) == 0) return kept_as::moved;
    return kept_as::failed;
}

bool replace_file(const char* from, const char* to) {
    return std::rename(from, to) == 0;
}

bool sync_current_directory() {
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = force_to_disk(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

} // namespace quendix::fs
