#include "userfile/file_system.hpp"

#include "dos_runtime/dos_calls.hpp"
#include "dos_runtime/dos_error.hpp"

namespace quendix::fs {
namespace {

// DOS's error codes that say a name is not there.
constexpr std::uint16_t file_not_found = 2;
constexpr std::uint16_t path_not_found = 3;
constexpr std::uint16_t access_denied = 5;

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

// The user file as the run opened it, once its name has moved to the
// backup: DOS with SHARE renames no open file, so it is closed before the
// rename, and the close that follows for it has nothing left to do.
file_handle closed_for_rename = no_file;

} // namespace

int last_error() {
    return dos::last_error;
}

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

file_handle open_new_file(const char* name, file_handle) {
    // A file left by an earlier run goes; FAT has no links, owners or
    // permissions to guard.
    if (refused_for(name, directory | read_only)) return no_file;
    const dos::registers gone = dos::int21(on_name(0x4100, name));
    if (gone.carry && gone.ax != file_not_found) {
        dos::last_error = dos::reason_of(gone.ax);
        return no_file;
    }
    // Made here and now, or not at all (DOS 3.0's "create new file").
    dos::registers r = on_name(0x5B00, name);
    r.cx = 0; // no attributes: a plain file
    r = call(r);
    return r.carry ? no_file : file_handle{r.ax};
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

bool cut_file_at(file_handle file, std::uint64_t size) {
    if (size > 0xFFFFFFFFu) {
        dos::last_error = access_denied;
        return false;
    }
    dos::registers seek = on_handle(0x4200, file);
    seek.cx = static_cast<std::uint16_t>(size >> 16);
    seek.dx = static_cast<std::uint16_t>(size);
    if (call(seek).carry) return false;
    // A write of no bytes makes the file end where it stands.
    dos::registers cut = on_handle(0x4000, file);
    cut.cx = 0;
    return !call(cut).carry;
}

bool close_file(file_handle file) {
    if (file == closed_for_rename) {
        closed_for_rename = no_file;
        return true;
    }
    return !call(on_handle(0x3E00, file)).carry;
}

bool remove_file(const char* name) {
    if (refused_for(name, directory | read_only)) return false;
    return !call(on_name(0x4100, name)).carry;
}

bool held_open(const char*) {
    // Only SHARE could tell, and it is not there to test: runs and other
    // programs are not guarded against each other on DOS (see the README).
    return false;
}

kept_as keep_as_backup(const char* user_file, file_handle opened, const char* backup) {
    // DOS renames no file over another, and has no second names: the user
    // file's name moves to the backup, and the new file takes the freed one.
    if (!close_file(opened)) return kept_as::failed;
    closed_for_rename = opened;
    return replace_file(user_file, backup) ? kept_as::renamed : kept_as::failed;
}

bool is_name_of(file_handle, const char*) {
    return false;
}

bool replace_file(const char* from, const char* to) {
    dos::registers r = on_name(0x5600, from);
    r.di = dos::offset_of(to);
    return !call(r).carry;
}

bool sync_current_directory() {
    // The directory's sectors out of DOS's buffers onto the disk.
    dos::int21(dos::registers{0x0D00});
    return true;
}

} // namespace quendix::fs
