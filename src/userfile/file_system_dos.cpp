#include "userfile/file_system.hpp"

#include "dos_runtime/dos_calls.hpp"
#include "dos_runtime/dos_error.hpp"

namespace quendix::fs {
namespace {

// DOS's error codes that say a name is not there.
constexpr std::uint16_t file_not_found = 2;
constexpr std::uint16_t path_not_found = 3;
constexpr std::uint16_t access_denied = 5;
constexpr std::uint16_t file_exists = 80;

dos::registers call(dos::registers r) {
    r = dos::int21(r);
    if (r.carry) dos::last_error = dos::reason_of(r.ax);
    return r;
}

dos::registers on_name(std::uint16_t ax, const char* name) {
    dos::registers r;
    r.ax = ax;
    r.dx = dos::offset_of(name);
    return r;
}

dos::registers on_handle(std::uint16_t ax, file_handle file) {
    dos::registers r;
    r.ax = ax;
    r.bx = static_cast<std::uint16_t>(file);
    return r;
}

// An entry that DOS keeps from being opened or deleted is refused with
// DOS's own answer, "Access denied", whichever call meets it, as MS-DOS
// refuses it: DOSBox says "File not found" to some of them, and deletes a
// read-only file.
constexpr std::uint16_t read_only = 0x01;
constexpr std::uint16_t directory = 0x10;

bool refused_for(const char* name, std::uint16_t attributes) {
    const dos::registers r = dos::int21(on_name(0x4300, name));
    if (r.carry || (r.cx & attributes) == 0) return false;
    dos::last_error = access_denied;
    return true;
}

bool remove_file(const char* name) {
    if (refused_for(name, directory | read_only)) return false;
    return !call(on_name(0x4100, name)).carry;
}

// The handles that duplicate() made, each beside the one it copies: DOS
// shares one open file between them, and writes that file's directory
// entry when the last of them closes. A file is deleted only once all of
// its handles are closed, or that write would bring back the entry of a
// deleted file over clusters given back.
struct duplicate_pair {
    file_handle original = no_file;
    file_handle copy = no_file;
};
duplicate_pair duplicates[2];

bool close_handle(file_handle file) {
    return !call(on_handle(0x3E00, file)).carry;
}

// Where the file stands, to read from the start and go back.
bool seek(file_handle file, std::uint8_t from, std::uint32_t offset, std::uint32_t& at) {
    dos::registers r = on_handle(static_cast<std::uint16_t>(0x4200 | from), file);
    r.cx = static_cast<std::uint16_t>(offset >> 16);
    r.dx = static_cast<std::uint16_t>(offset);
    r = call(r);
    if (r.carry) return false;
    at = static_cast<std::uint32_t>(r.dx) << 16 | r.ax;
    return true;
}

// The bytes of the open file and of the file under the name, compared from
// their first to their last; the open file's place is kept.
// FNV-1a, 64 bits.
void mix_in(std::uint64_t& digest, const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        digest ^= static_cast<unsigned char>(bytes[i]);
        digest *= 1099511628211ull;
    }
}

bool same_bytes(file_handle file, const char* name) {
    const dos::registers opened = dos::int21(on_name(0x3D40, name));
    if (opened.carry) return false;
    const file_handle theirs = opened.ax;
    std::uint32_t place = 0;
    std::uint32_t ignored = 0;
    bool same = seek(file, 1, 0, place) && seek(file, 0, 0, ignored) && seek(theirs, 0, 0, ignored);
    char a[256];
    char b[sizeof a];
    while (same) {
        const long n = read_some(file, a, sizeof a);
        const long m = read_some(theirs, b, sizeof b);
        same = n >= 0 && n == m;
        if (!same || n == 0) break;
        for (long i = 0; i < n && same; ++i) same = a[i] == b[i];
    }
    close_handle(theirs);
    return seek(file, 0, place, ignored) && same;
}

bool rename(const char* from, const char* to) {
    dos::registers r = on_name(0x5600, from);
    r.di = dos::offset_of(to);
    return !call(r).carry;
}

} // namespace

bool entry_exists(const char* name) {
    const dos::registers r = dos::int21(on_name(0x4300, name));
    return !r.carry || (r.ax != file_not_found && r.ax != path_not_found);
}

file_handle open_user_file(const char* name, const char*) {
    if (refused_for(name, directory)) return no_file;
    // Read only, and other programs of the board may read or write it
    // meanwhile (deny none, where SHARE is loaded).
    const dos::registers r = call(on_name(0x3D40, name));
    if (r.carry) return no_file;
    const file_handle file = r.ax;
    // A device under the name (a driver called USERINFO) is no user file.
    const dos::registers info = dos::int21(on_handle(0x4400, file));
    if (!info.carry && (info.dx & 0x80) != 0) {
        dos::int21(on_handle(0x3E00, file));
        dos::last_error = access_denied;
        return no_file;
    }
    return file;
}

claim claim_new_file(const char* name, file_handle& file) {
    if (refused_for(name, directory)) return claim::failed;
    // Made here and now, or not at all (DOS 3.0's "create new file"), for
    // reading and writing.
    dos::registers r = on_name(0x5B00, name);
    r.cx = 0; // no attributes: a plain file
    r = dos::int21(r);
    if (r.carry) {
        if (r.ax == file_exists || r.ax == access_denied) {
            // DOS says "access denied" for a name that is taken, too.
            if (dos::int21(on_name(0x4300, name)).carry == false) return claim::taken;
        }
        dos::last_error = dos::reason_of(r.ax);
        return claim::failed;
    }
    file = r.ax;
    return claim::made;
}

bool guard_new_file(file_handle, file_handle) {
    // FAT has no owners, permissions or access lists to pass on.
    return true;
}

bool digest_of(const char* name, std::uint64_t& digest) {
    const dos::registers opened = dos::int21(on_name(0x3D40, name));
    if (opened.carry) return false;
    const file_handle theirs = opened.ax;
    digest = 14695981039346656037ull;
    std::uint64_t count = 0;
    char buffer[256];
    long n = 0;
    while ((n = read_some(theirs, buffer, sizeof buffer)) > 0) {
        mix_in(digest, buffer, static_cast<std::size_t>(n));
        count += static_cast<std::uint64_t>(n);
    }
    close_handle(theirs);
    mix_in(digest, reinterpret_cast<const char*>(&count), sizeof count);
    return n == 0;
}

leftover look_at_leftover(const char* name, file_sight& sight) {
    const dos::registers r = dos::int21(on_name(0x4300, name));
    if (r.carry) return leftover::none;
    sight = {};
    sight.id[0] = r.cx;
    // A directory, a read-only file, a device: no run of ours made it.
    if ((r.cx & (directory | read_only)) != 0) {
        dos::last_error = access_denied;
        return leftover::planted;
    }
    // DOS runs one program at a time: whoever made the file has ended. (Under
    // a multitasker or on a network nothing tells; see the README.)
    return remove_file(name) ? leftover::removed : leftover::planted;
}

bool remove_if_unchanged(const char* name, const file_sight&) {
    return remove_file(name);
}

bool turn_kept_while_running() {
    // One program at a time: no run's turn is taken while it runs.
    return true;
}

bool touch_file(file_handle) {
    return true;
}

file_handle duplicate(file_handle file) {
    const dos::registers r = call(on_handle(0x4500, file));
    if (r.carry) return no_file;
    for (duplicate_pair& d : duplicates)
        if (d.original == no_file) {
            d = {file, r.ax};
            break;
        }
    return r.ax;
}

bool holds_bytes_of(const char* name, file_handle file, bool) {
    return same_bytes(file, name);
}

bool remove_if_same(const char* name, file_handle file) {
    if (!same_bytes(file, name)) return false;
    for (duplicate_pair& d : duplicates)
        if (d.original == file || d.copy == file) {
            close_handle(d.copy);
            d = {};
        }
    close_handle(file);
    return remove_file(name);
}

long read_some(file_handle file, char* buffer, std::size_t size) {
    dos::registers r = on_handle(0x3F00, file);
    r.cx = static_cast<std::uint16_t>(size < 0xFFF0 ? size : 0xFFF0);
    r.dx = dos::offset_of(buffer);
    r = call(r);
    return r.carry ? -1 : static_cast<long>(r.ax);
}

bool claim_room(file_handle, std::size_t size, std::uint64_t& room) {
    if (size <= room) {
        room -= size;
        return true;
    }
    // The free clusters of the current drive, as DOS counts them. A full disk
    // gives a short write on DOS, but DOSBox takes the bytes and drops them:
    // no write goes out that the disk has no room for.
    const dos::registers r = dos::int21(dos::registers{0x3600, 0, 0, 0x0000});
    if (r.ax == 0xFFFF) return true; // no such drive: the write will tell
    const std::uint64_t free = std::uint64_t{r.ax} * r.bx * r.cx;
    room = free < 1024 * 1024 ? free : 1024 * 1024;
    if (size > room) {
        dos::last_error = dos::disk_full;
        return false;
    }
    room -= size;
    return true;
}

bool force_to_disk(file_handle file) {
    // DOS 3.3's commit; older ones know no such call, and write at the close.
    const dos::registers r = dos::int21(on_handle(0x6800, file));
    if (r.carry && r.ax != 1) {
        dos::last_error = dos::reason_of(r.ax);
        return false;
    }
    return true;
}

bool close_file(file_handle file) {
    for (duplicate_pair& d : duplicates)
        if (d.copy == file) d = {};
    return close_handle(file);
}

bool remove_if_present(const char* name) {
    if (refused_for(name, directory | read_only)) return false;
    const dos::registers r = call(on_name(0x4100, name));
    return !r.carry || r.ax == file_not_found || r.ax == path_not_found;
}

bool held_open(const char*) {
    // Only SHARE could tell, and it is not there to test: runs and other
    // programs are not guarded against each other on DOS (see the README).
    return false;
}

kept_as keep_as_backup(const char* user_file, file_handle, const char* backup) {
    // DOS renames no file over another, and has no second names: the user
    // file's name moves to the backup, and the new file takes the freed one.
    // The file stays open, for reading only: its close writes nothing.
    return rename(user_file, backup) ? kept_as::renamed : kept_as::failed;
}

bool is_name_of(file_handle, const char*) {
    return false;
}

bool replace_file(file_handle from, const char* from_name, const char* to) {
    // Committed first, so that the close after the rename has nothing to
    // write into the directory entry.
    return force_to_disk(from) && rename(from_name, to);
}

bool sync_current_directory() {
    // The directory's sectors out of DOS's buffers onto the disk.
    dos::int21(dos::registers{0x0D00});
    return true;
}

bool move_back(const char* backup, const char* user_file) {
    return rename(backup, user_file);
}

} // namespace quendix::fs
