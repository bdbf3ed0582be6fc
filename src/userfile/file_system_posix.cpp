#include "userfile/file_system.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string_view>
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

// Gives a file of ours the owner (for root) and permission bits of `like`
// before any data goes in. File systems without owners or permissions
// refuse; that counts only where the file is left with another owner, or
// wider open.
bool guard_like(int fd, const struct stat& like) {
    // The permission bits alone: a set-ID bit copied onto a file that root
    // creates for another owner would hand out root's rights.
    const mode_t wanted = like.st_mode & 0777;
    struct stat st {};
    if (geteuid() == 0 && fchown(fd, like.st_uid, like.st_gid) != 0) {
        const int error = errno;
        if (fstat(fd, &st) != 0 || st.st_uid != like.st_uid || st.st_gid != like.st_gid) {
            errno = error;
            return false;
        }
    }
    if (fchmod(fd, wanted) != 0) {
        const int error = errno;
        if (fstat(fd, &st) != 0 || (st.st_mode & 07777 & ~wanted) != 0) {
            errno = error;
            return false;
        }
    }
    return true;
}

// A file made here and now under the name, or none: whatever stands there
// already (a leftover, a planted link) is never opened. It is guarded like
// `like` before any data goes in. Returns -1 with errno set on failure.
int create_guarded(const char* name, const struct stat& like) {
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                          like.st_mode & 0777);
    if (fd < 0) return -1;
    if (!guard_like(fd, like)) {
        give_up(fd, errno);
        return -1;
    }
    return fd;
}

bool copy_bytes(int from, int to) {
    char buffer[1 << 16];
    for (;;) {
        const long n = read_some(from, buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) return true;
        if (!write_all(to, std::string_view(buffer, static_cast<std::size_t>(n)))) return false;
    }
}

// The user file's bytes under the backup's name, on the disk when this
// returns true; where it fails, no part of a copy is left behind.
bool copy_to_disk(const char* user_file, const char* backup) {
    const int in = ::open(user_file, O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    struct stat like {};
    if (fstat(in, &like) != 0) {
        give_up(in, errno);
        return false;
    }
    if (!S_ISREG(like.st_mode)) {
        give_up(in, EINVAL);
        return false;
    }
    // A link planted under the name since the old backup went is neither
    // followed nor written through.
    const int out = create_guarded(backup, like);
    if (out < 0) {
        give_up(in, errno);
        return false;
    }
    bool done = copy_bytes(in, out) && force_to_disk(out);
    int error = errno;
    if (::close(out) != 0 && done) {
        done = false;
        error = errno;
    }
    ::close(in);
    if (!done) unlink(backup);
    errno = error;
    return done;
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
    if (!clear_leftover(name)) return no_file;
    // Whatever appears under the name after the deletion is somebody else's.
    const int fd = create_guarded(name, like);
    return fd < 0 ? no_file : fd;
}

long read_some(file_handle file, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(descriptor(file), buffer, size);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

bool force_to_disk(file_handle file) {
    // EINVAL: this file system cannot force its data; nothing to wait for.
    return fsync(descriptor(file)) == 0 || errno == EINVAL;
}

bool cut_file_at(file_handle file, std::uint64_t size) {
    const auto at = static_cast<off_t>(size);
    return ftruncate(descriptor(file), at) == 0 && lseek(descriptor(file), at, SEEK_SET) == at;
}

bool close_file(file_handle file) {
    return ::close(descriptor(file)) == 0;
}

bool remove_file(const char* name) {
    return unlink(name) == 0;
}

kept_as keep_as_backup(const char* user_file, const char* backup) {
    if (link(user_file, backup) == 0) return kept_as::second_name;
    if (!hard_links_refused(errno)) return kept_as::failed;
    // A copy, not a rename: the user file keeps its name until the new file
    // replaces it in one step, on FAT as anywhere.
    return copy_to_disk(user_file, backup) ? kept_as::copy : kept_as::failed;
}

bool replace_file(const char* from, const char* to) {
    return std::rename(from, to) == 0;
}

bool sync_current_directory() {
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A directory we may write but not list cannot be opened to force it;
    // the new file has its name already, so the run is not a failure.
    if (fd < 0) return errno == EACCES;
    const bool synced = force_to_disk(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

} // namespace quendix::fs
