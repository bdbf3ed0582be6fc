#include "userfile/file_system.hpp"

#include "userfile/unfinished_files.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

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

constexpr const char* access_list = "system.posix_acl_access";

bool here_is_local();

// A finding about the current directory, made at the first ask: the
// directory stays the same for the whole run. Kept in a plain variable
// with a value, -1 until then, not a static with a guard: the guard's page
// of zeros costs two faults of its own.
bool found_once(int& finding, bool (*find)()) {
    if (finding < 0) finding = find() ? 1 : 0;
    return finding == 1;
}

int as_root = -1;

// The effective user never changes during the run.
bool running_as_root() {
    return found_once(as_root, [] { return geteuid() == 0; });
}

// The user file and the new file as the run last saw them through their own
// descriptors, kept until the file is closed: an open file's device and inode
// stay its own, so that a check of a name against it asks only for the name.
struct seen_file {
    int fd = -1;
    struct stat st {};
};
seen_file seen_files[2];

void remember(int fd, const struct stat& st) {
    seen_file* slot = nullptr;
    for (seen_file& f : seen_files)
        if (f.fd == fd || (f.fd < 0 && slot == nullptr)) slot = &f;
    // Only the two files are kept; a third would take the first's place.
    if (slot == nullptr) slot = &seen_files[0];
    slot->fd = fd;
    slot->st = st;
}

void forget(int fd) {
    for (seen_file& f : seen_files)
        if (f.fd == fd) f.fd = -1;
}

// What the descriptor's file was last seen as; asked now where it was not.
bool seen_as(int fd, struct stat& st) {
    for (const seen_file& f : seen_files)
        if (f.fd == fd) {
            st = f.st;
            return true;
        }
    if (fstat(fd, &st) != 0) return false;
    remember(fd, st);
    return true;
}

// The access list of `from` onto `to`, or none where `from` has none: a
// default list on the directory hands its entries to every new file, and
// the permission bits would only mask them. `from_has_list` tells which.
bool copy_access_list(int from, int to, bool& from_has_list) {
    std::vector<char> list;
    from_has_list = false;
    for (;;) {
        const ssize_t size = fgetxattr(from, access_list, nullptr, 0);
        if (size < 0) break;
        from_has_list = true;
        list.resize(static_cast<std::size_t>(size));
        const ssize_t got = fgetxattr(from, access_list, list.data(), list.size());
        if (got >= 0)
            return fsetxattr(to, access_list, list.data(), static_cast<std::size_t>(got), 0) == 0;
        if (errno != ERANGE) return false; // ERANGE: the list grew meanwhile
        from_has_list = false;
    }
    // A file system without access lists has none to copy, nor inherited.
    if (errno == ENOTSUP) return true;
    if (errno != ENODATA) return false;
    // Looked for first: taking away a list that is not there still writes
    // the inode on some file systems (ext4 journals it).
    if (fgetxattr(to, access_list, nullptr, 0) < 0 && (errno == ENODATA || errno == ENOTSUP))
        return true;
    return fremovexattr(to, access_list) == 0 || errno == ENODATA || errno == ENOTSUP;
}

// Gives a file of ours, `st` as just seen, the owner (for root), access list
// and permission bits of `like` before any data goes in. File systems
// without owners or permissions refuse; that counts only where the file is
// left with another owner, or wider open.
bool guard_like(int fd, struct stat st, int like_fd, const struct stat& like) {
    // The permission bits alone: a set-ID bit copied onto a file that root
    // creates for another owner would hand out root's rights.
    mode_t wanted = like.st_mode & 0777;
    // An owner that is right already is not given again: the change, even
    // to the same owner, writes the inode (ext4 journals it). Only on this
    // machine's own disks: a FUSE or network mount can show one owner for
    // every file (bindfs --force-user, sshfs -o uid=) while the file under
    // it is root's, which the board's account cannot open.
    const bool shown_owner_is_real = here_is_local();
    bool owner_given = false;
    if (running_as_root()) {
        if (!shown_owner_is_real || st.st_uid != like.st_uid || st.st_gid != like.st_gid) {
            owner_given = true;
            if (fchown(fd, like.st_uid, like.st_gid) != 0) {
                const int error = errno;
                if (fstat(fd, &st) != 0 || st.st_uid != like.st_uid || st.st_gid != like.st_gid) {
                    errno = error;
                    return false;
                }
            }
        }
    } else if (!shown_owner_is_real || st.st_gid != like.st_gid) {
        // The group that others share the user file through (the board's
        // account beside the sysop's) is kept where we are one of its
        // members; else the file has our own, as any file we make.
        owner_given = true;
        if (fchown(fd, static_cast<uid_t>(-1), like.st_gid) != 0) {
            // Not one of ours: the group's bits go below.
        }
    }
    // Before the bits: they would widen the mask of an inherited list.
    bool has_list = false;
    if (!copy_access_list(like_fd, fd, has_list)) return false;
    // Left in a group that is not the user file's (one we are no member
    // of), the file gives that group no more than anybody else. An access
    // list keeps its own entries: its mask is the group's bits.
    if (owner_given && fstat(fd, &st) != 0) return false;
    if (st.st_gid != like.st_gid && !has_list)
        wanted = (wanted & ~mode_t{070}) | (wanted & 07) << 3;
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
// already (a leftover, a planted link) is never opened. It has no permission
// bits until it is guarded like `like_fd`, so that nobody can open it
// meanwhile. Returns -1 with errno set on failure.
int create_guarded(const char* name, int like_fd) {
    struct stat like {};
    if (fstat(like_fd, &like) != 0) return -1;
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !guard_like(fd, st, like_fd, like)) {
        const int error = errno;
        ::close(fd);
        unlink(name);
        errno = error;
        return -1;
    }
    return fd;
}

// The whole of `from`, from its first byte whatever has been read of it.
bool copy_bytes(int from, int to) {
    char buffer[1 << 16];
    std::uint64_t room = 0;
    for (off_t at = 0;;) {
        const ssize_t n = pread(from, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        const auto size = static_cast<std::size_t>(n);
        if (!claim_room(to, size, room) || !write_all(to, std::string_view(buffer, size)))
            return false;
        at += n;
    }
}

// The user file's bytes under the backup's name, on the disk when this
// returns true; where it fails, no part of a copy is left behind.
bool copy_to_disk(int user_file, const char* backup) {
    // A link planted under the name since the old backup went is neither
    // followed nor written through.
    const int out = create_guarded(backup, user_file);
    if (out < 0) return false;
    // Until it is whole, any ending takes it away again.
    begin_unfinished(out, backup);
    bool done = copy_bytes(user_file, out) && force_to_disk(out);
    int error = errno;
    if (!done) remove_if_same(backup, out);
    hand_over(out);
    if (::close(out) != 0 && done) {
        done = false;
        error = errno;
        unlink(backup);
    }
    errno = error;
    return done;
}

} // namespace

bool entry_exists(const char* name) {
    struct stat st {};
    if (lstat(name, &st) == 0) return true;
    return errno != ENOENT && errno != ENOTDIR;
}

namespace {

bool names_file(const char* name, const struct stat& file) {
    struct stat st {};
    return lstat(name, &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino;
}

} // namespace

file_handle open_user_file(const char* name, const char* backup) {
    // A link is not followed: planted beside a root run it would make the
    // new file a copy of whatever it names, with that file's owner.
    const int fd = ::open(name, O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return no_file;
    struct stat st {};
    if (fstat(fd, &st) != 0) return give_up(fd, errno);
    if (!S_ISREG(st.st_mode)) return give_up(fd, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    // The pair a run leaves when it ends between its backup link and the
    // install is the one second name that is taken.
    if (st.st_nlink > 1 && !(st.st_nlink == 2 && names_file(backup, st)))
        return give_up(fd, EMLINK);
    remember(fd, st);
    return fd;
}

namespace {

// The write lock on the whole of the new file, for as long as it is open:
// a lock needs write access to be taken, so only the board's accounts can
// hold one.
bool lock_for_writing(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether a write lock is held on the file, by anybody; false where none
// is or where it cannot be told.
bool write_locked(int fd) {
    struct flock lock {};
    lock.l_type = F_RDLCK; // only a write lock stands in its way
    lock.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// File systems of this machine's own disks and memory, where every run
// that can reach the file runs here and a lock is seen by all of them. A
// network or FUSE file system may not carry a lock to the other machines.
bool local_file_system(const char* path) {
    struct statfs fs {};
    if (statfs(path, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0x01021994: // tmpfs
    case 0x4d44:     // vfat, msdos
    case 0x2011BAB0: // exfat
    case 0xF2F52010: // f2fs
    case 0x3153464a: // jfs
    case 0x52654973: // reiserfs
    case 0x7366746e: // ntfs3
    case 0x5346544e: // ntfs
    case 0x794c7630: // overlayfs
        return true;
    default:
        return false;
    }
}

// The current directory's file system, asked once: several checks of the
// install ask again.
int local_here = -1;

bool here_is_local() {
    return found_once(local_here, [] { return local_file_system("."); });
}

// FNV-1a, 64 bits.
void mix_in(std::uint64_t& digest, const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        digest ^= static_cast<unsigned char>(bytes[i]);
        digest *= 1099511628211ull;
    }
}

file_sight sight_of(const struct stat& st) {
    file_sight sight;
    sight.id[0] = static_cast<std::uint64_t>(st.st_dev);
    sight.id[1] = static_cast<std::uint64_t>(st.st_ino);
    sight.id[2] = static_cast<std::uint64_t>(st.st_size);
    sight.id[3] = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
                  static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
    sight.id[4] = static_cast<std::uint64_t>(st.st_ctim.tv_sec) * 1000000000u +
                  static_cast<std::uint64_t>(st.st_ctim.tv_nsec);
    sight.id[5] = static_cast<std::uint64_t>(st.st_mode);
    return sight;
}

} // namespace

claim claim_new_file(const char* name, file_handle& file) {
    const int fd = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) {
        // An SFTP server answers a name in use with a plain failure, which
        // sshfs passes on as EPERM: the name itself tells.
        const int error = errno;
        struct stat st {};
        if (error == EEXIST || lstat(name, &st) == 0) return claim::taken;
        errno = error;
        return claim::failed;
    }
    // Where the file system takes no locks, the other runs look at the
    // file's changes instead.
    lock_for_writing(fd);
    file = fd;
    return claim::made;
}

bool guard_new_file(file_handle new_file, file_handle user_file) {
    struct stat like {};
    struct stat st {};
    return seen_as(descriptor(user_file), like) && seen_as(descriptor(new_file), st) &&
           guard_like(descriptor(new_file), st, descriptor(user_file), like);
}

namespace {

// Every byte of the file. Out of line: its buffer is on the stack only
// where the bytes are read.
[[gnu::noinline]] bool digest_of_bytes(const char* name, std::uint64_t& digest) {
    const int fd = ::open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    std::uint64_t count = 0;
    char buffer[1 << 15];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        mix_in(digest, buffer, static_cast<std::size_t>(n));
        count += static_cast<std::uint64_t>(n);
    }
    ::close(fd);
    mix_in(digest, reinterpret_cast<const char*>(&count), sizeof count);
    return n == 0;
}

} // namespace

bool digest_of(const char* name, std::uint64_t& digest) {
    digest = 14695981039346656037ull;
    // On this machine's own disks the inode and its data's change time tell
    // it without reading a byte (a hole of a GiB, say).
    if (!here_is_local()) return digest_of_bytes(name, digest);
    struct stat st {};
    if (lstat(name, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const std::uint64_t seen[] = {static_cast<std::uint64_t>(st.st_dev),
                                  static_cast<std::uint64_t>(st.st_ino),
                                  static_cast<std::uint64_t>(st.st_size),
                                  static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
                                      static_cast<std::uint64_t>(st.st_mtim.tv_nsec)};
    mix_in(digest, reinterpret_cast<const char*>(seen), sizeof seen);
    return true;
}

leftover look_at_leftover(const char* name, file_sight& sight) {
    struct stat st {};
    if (lstat(name, &st) != 0) {
        if (errno == ENOENT) return leftover::none;
        sight = {};
        return leftover::unsure;
    }
    // Any other entry there was planted, and stays as it is: never followed,
    // never deleted.
    if (S_ISLNK(st.st_mode)) {
        errno = ELOOP;
        return leftover::planted;
    }
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return leftover::planted;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return leftover::planted;
    }
    if (st.st_nlink > 1) {
        errno = EMLINK; // a second name of another file
        return leftover::planted;
    }
    sight = sight_of(st);
    if (!here_is_local()) return leftover::unsure;
    // Opened only to ask for its lock, on this machine's own disk, where an
    // open file stops nobody's rename.
    const int fd = ::open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return leftover::unsure; // no permission bits yet, say
    struct stat opened {};
    const bool same = fstat(fd, &opened) == 0 && sight_of(opened) == sight;
    const bool locked = same && write_locked(fd);
    ::close(fd);
    if (!same) return leftover::unsure;
    if (locked) return leftover::in_use;
    // Its maker locks it just after making it, and guards it after that.
    if ((st.st_mode & 07777) == 0 && st.st_size == 0) return leftover::young;
    return remove_if_unchanged(name, sight) ? leftover::removed : leftover::unsure;
}

bool remove_if_unchanged(const char* name, const file_sight& sight) {
    struct stat st {};
    if (lstat(name, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || sight_of(st) != sight)
        return false;
    return unlink(name) == 0 || errno == ENOENT;
}

bool turn_kept_while_running() {
    return here_is_local();
}

bool touch_file(file_handle file) {
    return futimens(descriptor(file), nullptr) == 0;
}

file_handle duplicate(file_handle file) {
    return fcntl(descriptor(file), F_DUPFD_CLOEXEC, 0);
}

namespace {

// Whether the current directory is on a FUSE mount of a shared directory
// (bindfs, sshfs and the like), where the kernel can keep the pages of our
// own open file for a name another machine has put another file under. A
// FUSE mount of a disk's format (a FAT image, say) is read through those
// pages like any local disk: its daemon may not have what we wrote yet.
bool pages_may_be_stale_here() {
    struct stat here {};
    if (stat(".", &here) != 0) return false;
    const std::string device =
        std::to_string(major(here.st_dev)) + ":" + std::to_string(minor(here.st_dev));
    FILE* mounts = std::fopen("/proc/self/mountinfo", "re");
    if (mounts == nullptr) return false;
    bool stale = false;
    char line[4096];
    while (std::fgets(line, sizeof line, mounts) != nullptr) {
        // "id parent major:minor root point options ... - type source ..."
        const std::string_view text(line);
        std::size_t at = 0;
        for (int field = 0; field < 2 && at != std::string_view::npos; ++field)
            at = text.find(' ', at + 1);
        if (at == std::string_view::npos || text.substr(at + 1, device.size() + 1) != device + " ")
            continue;
        const std::size_t dash = text.find(" - ");
        if (dash == std::string_view::npos) break;
        const std::string_view rest = text.substr(dash + 3);
        const std::string_view type = rest.substr(0, rest.find(' '));
        // bindfs gives no subtype.
        stale = type == "fuse" ||
                (type.substr(0, 5) == "fuse." && type != "fuse.fusefat" && type != "fuse.fuse2fs" &&
                 type != "fuse.exfat" && type != "fuse.ntfs-3g");
        break;
    }
    std::fclose(mounts);
    return stale;
}

int stale_here = -1;

bool pages_may_be_stale() {
    return found_once(stale_here, pages_may_be_stale_here);
}

enum class compared { same, different, direct_refused };

// Whether `fd` holds the bytes of `ours` up to `up_to` and its size (and
// nothing more), and with `same_mode` its permission bits.
compared compare_bytes(int ours_fd, const struct stat& ours, off_t up_to, int fd, bool same_mode) {
    struct stat theirs {};
    if (fstat(fd, &theirs) != 0 || !S_ISREG(theirs.st_mode) || theirs.st_size != ours.st_size ||
        (same_mode && (theirs.st_mode & 07777) != (ours.st_mode & 07777)))
        return compared::different;
    // Aligned, for a read past this machine's pages.
    alignas(4096) static char a[1 << 15];
    alignas(4096) static char b[sizeof a];
    for (off_t at = 0; at < up_to;) {
        // A whole buffer, as asked before; only `up_to` of it counts.
        const ssize_t got_ours = pread(ours_fd, a, sizeof a, at);
        if (got_ours <= 0) return compared::different;
        const ssize_t n = std::min<ssize_t>(got_ours, up_to - at);
        ssize_t m = 0;
        while (m < n) {
            const ssize_t got = pread(fd, b + m, static_cast<std::size_t>(n - m), at + m);
            if (got < 0 && errno == EINVAL) return compared::direct_refused;
            if (got <= 0) break;
            m += got;
        }
        if (m != n || !std::equal(a, a + n, b)) return compared::different;
        at += n;
    }
    // Nothing more behind what we compared: the size, asked once more.
    return fstat(fd, &theirs) == 0 && theirs.st_size == ours.st_size ? compared::same
                                                                     : compared::different;
}

} // namespace

bool holds_bytes_of(const char* name, file_handle file, bool same_mode) {
    struct stat ours {};
    // On this machine's own disks the name's inode is the file: ours, or not
    // ours. A path-based FUSE file system gives a name's next file the
    // inode number of the last one, so there only the bytes tell (the size
    // and the mode first).
    const bool trusted = here_is_local();
    if (trusted) {
        struct stat named {};
        if (!seen_as(descriptor(file), ours) || lstat(name, &named) != 0 || !S_ISREG(named.st_mode))
            return false;
        if (named.st_dev == ours.st_dev && named.st_ino == ours.st_ino) return true;
        // Our new file is never copied; a backup is, where there are no
        // second names. Its size as it is now.
        if (same_mode || fstat(descriptor(file), &ours) != 0 || named.st_size != ours.st_size)
            return false;
    } else if (fstat(descriptor(file), &ours) != 0) {
        return false;
    }
    // Of a file the run only reads, the bytes it read, and the size for the
    // rest: behind the user file's last line it read nothing (a hole of a
    // GiB, say) that could differ in what it installs. A file it wrote,
    // whole.
    const int access = fcntl(descriptor(file), F_GETFL);
    const off_t read_to =
        access >= 0 && (access & O_ACCMODE) == O_RDONLY ? lseek(descriptor(file), 0, SEEK_CUR) : -1;
    const off_t up_to = read_to >= 0 ? std::min(read_to, ours.st_size) : ours.st_size;
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // A FUSE mount that knows the name as our own open file can show the
    // pages it keeps of that, where the other machine has put another file
    // of the same size under the name since. Read past them where the file
    // system can.
    if (!trusted && pages_may_be_stale()) {
        const int fd = ::open(name, flags | O_DIRECT);
        if (fd < 0 && errno != EINVAL) return false;
        if (fd >= 0) {
            const compared result = compare_bytes(descriptor(file), ours, up_to, fd, same_mode);
            ::close(fd);
            if (result != compared::direct_refused) return result == compared::same;
        }
    }
    const int fd = ::open(name, flags);
    if (fd < 0) return false;
    const compared result = compare_bytes(descriptor(file), ours, up_to, fd, same_mode);
    ::close(fd);
    return result == compared::same;
}

bool remove_if_same(const char* name, file_handle file) {
    struct stat ours {};
    struct stat st {};
    if (fstat(descriptor(file), &ours) != 0 || lstat(name, &st) != 0) return false;
    if (st.st_dev != ours.st_dev || st.st_ino != ours.st_ino) return false;
    return unlink(name) == 0;
}

long read_some(file_handle file, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(descriptor(file), buffer, size);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

bool claim_room(file_handle file, std::size_t size, std::uint64_t& room) {
    // Where root could dip into the blocks kept for it, a few blocks more
    // than the bytes, for a block begun and the file system's own records
    // of the new ones. Elsewhere the run stops where any other would.
    constexpr std::uint64_t spare_blocks = 8;
    constexpr std::uint64_t looked_at_every = 1 << 20;
    if (size <= room) {
        room -= size;
        return true;
    }
    struct statvfs vfs {};
    std::uint64_t free = UINT64_MAX;
    // A file system that does not tell its space leaves it to the write.
    if (fstatvfs(descriptor(file), &vfs) == 0 && vfs.f_blocks != 0 && vfs.f_frsize != 0) {
        const std::uint64_t spare =
            running_as_root() && vfs.f_bfree > vfs.f_bavail ? spare_blocks : 0;
        const std::uint64_t blocks = vfs.f_bavail > spare ? vfs.f_bavail - spare : 0;
        free = blocks < UINT64_MAX / vfs.f_frsize ? blocks * vfs.f_frsize : UINT64_MAX;
    }
    if (size > free) {
        room = 0;
        errno = ENOSPC;
        return false;
    }
    room = std::min<std::uint64_t>(free - size, looked_at_every);
    return true;
}

bool force_to_disk(file_handle file) {
    // EINVAL: this file system cannot force its data; nothing to wait for.
    return fsync(descriptor(file)) == 0 || errno == EINVAL;
}

bool close_file(file_handle file) {
    forget(descriptor(file));
    return ::close(descriptor(file)) == 0;
}

bool remove_if_present(const char* name) {
    return unlink(name) == 0 || errno == ENOENT || errno == ENOTDIR;
}

bool held_open(const char*) {
    return false;
}

kept_as keep_as_backup(const char* user_file, file_handle opened, const char* backup) {
    if (link(user_file, backup) == 0) return kept_as::second_name;
    if (!hard_links_refused(errno)) return kept_as::failed;
    // A copy, not a rename: the user file keeps its name until the new file
    // replaces it in one step, on FAT as anywhere.
    return copy_to_disk(descriptor(opened), backup) ? kept_as::copy : kept_as::failed;
}

bool is_name_of(file_handle opened, const char* name) {
    struct stat st {};
    return seen_as(descriptor(opened), st) && names_file(name, st);
}

bool replace_file(file_handle, const char* from_name, const char* to) {
    return std::rename(from_name, to) == 0;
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

bool move_back(const char* backup, const char* user_file) {
    // No file is moved away here (the backup is a second name or a copy).
    return renameat2(AT_FDCWD, backup, AT_FDCWD, user_file, RENAME_NOREPLACE) == 0;
}

} // namespace quendix::fs
