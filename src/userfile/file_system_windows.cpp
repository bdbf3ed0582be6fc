#include "userfile/file_system.hpp"

#include "userfile/unfinished_files.hpp"

#include <aclapi.h>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <windows.h>

namespace quendix::fs {
namespace {

HANDLE native(file_handle file) {
    return reinterpret_cast<HANDLE>(file);
}

file_handle ours(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? no_file : reinterpret_cast<file_handle>(handle);
}

// The names are ours, short and plain ASCII. They live on the stack, so that
// no release of memory can disturb the last error that a call leaves.
class wide_name {
  public:
    explicit wide_name(const char* name) {
        std::size_t i = 0;
        for (; name[i] != '\0' && i + 1 < std::size(text_); ++i)
            text_[i] = static_cast<unsigned char>(name[i]);
        text_[i] = L'\0';
    }
    operator const wchar_t*() const { return text_; }

  private:
    wchar_t text_[64];
};

// Closes a handle that is given up on, keeping the reason for the failure.
file_handle give_up(HANDLE handle, DWORD error) {
    CloseHandle(handle);
    SetLastError(error);
    return no_file;
}

// Only a file on a disk will do: not a console, a pipe or a device.
DWORD why_not_a_plain_file(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
    if (GetFileType(handle) != FILE_TYPE_DISK) return ERROR_INVALID_PARAMETER;
    if (!GetFileInformationByHandle(handle, &info)) return GetLastError();
    return ERROR_SUCCESS;
}

// The answers of a volume that cannot do what was asked (FAT, as shared
// with DOS emulators, has no hard links, access lists or forced directories).
bool not_supported_here(DWORD error) {
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

// The user file's access list onto the new file, inherited entries staying
// inherited. Returns the error, or ERROR_SUCCESS.
DWORD copy_access_list(HANDLE from, HANDLE to) {
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD error = GetSecurityInfo(from, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  &list, nullptr, &descriptor);
    if (error == ERROR_SUCCESS && list != nullptr) {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        GetSecurityDescriptorControl(descriptor, &control, &revision);
        const SECURITY_INFORMATION what =
            DACL_SECURITY_INFORMATION |
            ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                           : UNPROTECTED_DACL_SECURITY_INFORMATION);
        error = SetSecurityInfo(to, SE_FILE_OBJECT, what, nullptr, nullptr, list, nullptr);
    }
    if (descriptor != nullptr) LocalFree(descriptor);
    return not_supported_here(error) ? ERROR_SUCCESS : error;
}

bool flush_by_name(const wchar_t* name, DWORD flags) {
    const HANDLE handle =
        CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool flushed = FlushFileBuffers(handle) || not_supported_here(GetLastError());
    const DWORD error = GetLastError();
    CloseHandle(handle);
    SetLastError(error);
    return flushed;
}

} // namespace

bool entry_exists(const char* name) {
    if (GetFileAttributesW(wide_name(name)) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

namespace {

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

bool names_file(const wchar_t* name, const BY_HANDLE_FILE_INFORMATION& file) {
    const HANDLE handle = CreateFileW(
        name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool same = GetFileInformationByHandle(handle, &info) && same_file(info, file) &&
                      !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    CloseHandle(handle);
    return same;
}

// A file made here and now under the name, or none, given the access list
// of `like` before any data goes in. Whatever stands under the name already
// is never opened.
HANDLE create_guarded(const wchar_t* name, HANDLE like) {
    const HANDLE handle =
        CreateFileW(name, GENERIC_WRITE | WRITE_DAC | DELETE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return handle;
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD error = why_not_a_plain_file(handle, info);
    if (error == ERROR_SUCCESS) error = copy_access_list(like, handle);
    if (error == ERROR_SUCCESS) return handle;
    CloseHandle(handle);
    DeleteFileW(name);
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// The user file's bytes from its first one, whatever has been read of it,
// under the backup's name and on the disk; where that fails, no part of a
// copy is left behind.
bool copy_to_disk(HANDLE user_file, const wchar_t* backup) {
    const HANDLE out = create_guarded(backup, user_file);
    if (out == INVALID_HANDLE_VALUE) return false;
    // Until it is whole, any ending takes it away again.
    begin_unfinished(ours(out), "");
    LARGE_INTEGER start{};
    bool done = SetFilePointerEx(user_file, start, nullptr, FILE_BEGIN);
    char buffer[1 << 16];
    std::uint64_t room = 0;
    for (long n = 0; done && (n = read_some(ours(user_file), buffer, sizeof buffer)) != 0;) {
        const auto size = static_cast<std::size_t>(n);
        done = n > 0 && claim_room(ours(out), size, room) &&
               write_all(ours(out), std::string_view(buffer, size));
    }
    done = done && force_to_disk(ours(out));
    DWORD error = GetLastError();
    if (!done) remove_if_same("", ours(out));
    hand_over(ours(out));
    if (!CloseHandle(out) && done) {
        done = false;
        error = GetLastError();
    }
    if (!done) DeleteFileW(backup);
    SetLastError(error);
    return done;
}

} // namespace

file_handle open_user_file(const char* name, const char* backup) {
    // Other programs of the board may read or write it meanwhile, as on DOS.
    // A reparse point (a symbolic link or junction) is opened as itself, so
    // that it can be refused instead of followed.
    const HANDLE handle = CreateFileW(
        wide_name(name), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
        FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return no_file;
    BY_HANDLE_FILE_INFORMATION info{};
    if (const DWORD error = why_not_a_plain_file(handle, info)) return give_up(handle, error);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return give_up(handle, ERROR_CANT_ACCESS_FILE);
    // The pair a run leaves when it ends between its backup link and the
    // install is the one second name that is taken.
    if (info.nNumberOfLinks > 1 &&
        !(info.nNumberOfLinks == 2 && names_file(wide_name(backup), info)))
        return give_up(handle, ERROR_TOO_MANY_LINKS);
    return ours(handle);
}

namespace {

// The file's place on its volume, size and last write: what tells whether
// it changed.
// FNV-1a, 64 bits.
void mix_in(std::uint64_t& digest, const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        digest ^= static_cast<unsigned char>(bytes[i]);
        digest *= 1099511628211ull;
    }
}

file_sight sight_of(const BY_HANDLE_FILE_INFORMATION& info) {
    file_sight sight;
    sight.id[0] = info.dwVolumeSerialNumber;
    sight.id[1] = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    sight.id[2] = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    sight.id[3] = (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                  info.ftLastWriteTime.dwLowDateTime;
    sight.id[4] = info.dwFileAttributes;
    return sight;
}

// Opened for deleting and shared with nobody: refused while any program
// holds the file open, on this machine or, through the share, on another.
HANDLE open_alone(const wchar_t* name) {
    return CreateFileW(name, DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool delete_through(HANDLE handle) {
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &dispose, sizeof dispose);
}

bool read_at(HANDLE handle, std::uint64_t at, char* buffer, DWORD size, DWORD& got) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    got = 0;
    return ReadFile(handle, buffer, size, &got, &where) || GetLastError() == ERROR_HANDLE_EOF;
}

} // namespace

claim claim_new_file(const char* name, file_handle& file) {
    // Kept open, shared for reading only, until it is installed: while it
    // is open no other run can take it for a leftover.
    const HANDLE handle = CreateFileW(
        wide_name(name), GENERIC_READ | GENERIC_WRITE | WRITE_DAC | DELETE, FILE_SHARE_READ,
        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? claim::taken
                                                                           : claim::failed;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (const DWORD error = why_not_a_plain_file(handle, info)) {
        give_up(handle, error);
        return claim::failed;
    }
    file = ours(handle);
    return claim::made;
}

bool guard_new_file(file_handle new_file, file_handle user_file) {
    const DWORD error = copy_access_list(native(user_file), native(new_file));
    SetLastError(error);
    return error == ERROR_SUCCESS;
}

bool digest_of(const char* name, std::uint64_t& digest) {
    const HANDLE handle = CreateFileW(
        wide_name(name), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    digest = 14695981039346656037ull;
    std::uint64_t count = 0;
    char buffer[1 << 15];
    DWORD n = 0;
    bool read = true;
    while ((read = ReadFile(handle, buffer, sizeof buffer, &n, nullptr) != 0) && n > 0) {
        mix_in(digest, buffer, n);
        count += n;
    }
    CloseHandle(handle);
    mix_in(digest, reinterpret_cast<const char*>(&count), sizeof count);
    return read;
}

leftover look_at_leftover(const char* name, file_sight& sight) {
    const HANDLE handle = open_alone(wide_name(name));
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return leftover::none;
        if (error == ERROR_SHARING_VIOLATION) return leftover::in_use;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        sight = {};
        if (GetFileAttributesExW(wide_name(name), GetFileExInfoStandard, &data)) {
            sight.id[2] = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
            sight.id[3] = (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                          data.ftLastWriteTime.dwLowDateTime;
            sight.id[4] = data.dwFileAttributes;
        }
        return leftover::unsure;
    }
    // Nobody holds it open: its maker has ended. Checked and deleted
    // through one handle, so that both concern one and the same entry.
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD error = why_not_a_plain_file(handle, info);
    if (error != ERROR_SUCCESS) {
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        error = ERROR_CANT_ACCESS_FILE;
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        error = ERROR_ACCESS_DENIED;
    } else if (info.nNumberOfLinks > 1) {
        error = ERROR_TOO_MANY_LINKS; // a second name of another file
    }
    if (error != ERROR_SUCCESS) {
        CloseHandle(handle);
        SetLastError(error);
        return leftover::planted;
    }
    sight = sight_of(info);
    const bool removed = delete_through(handle);
    CloseHandle(handle);
    return removed ? leftover::removed : leftover::unsure;
}

bool remove_if_unchanged(const char* name, const file_sight& sight) {
    const HANDLE handle = open_alone(wide_name(name));
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool removed = why_not_a_plain_file(handle, info) == ERROR_SUCCESS &&
                         sight_of(info).id[2] == sight.id[2] &&
                         sight_of(info).id[3] == sight.id[3] && delete_through(handle);
    CloseHandle(handle);
    return removed;
}

bool turn_kept_while_running() {
    // Its share mode, which a share's server carries too.
    return true;
}

bool touch_file(file_handle) {
    // A run's new file is shared for reading only while it runs: nobody
    // waits out a patience here.
    return true;
}

file_handle duplicate(file_handle file) {
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), native(file), GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return no_file;
    return ours(copy);
}

bool holds_bytes_of(const char* name, file_handle file, bool same_mode) {
    BY_HANDLE_FILE_INFORMATION ours{};
    if (!GetFileInformationByHandle(native(file), &ours)) return false;
    // Our open handle keeps the file, and its index with it, from going to
    // another: the very file under the name needs no reading. A volume that
    // numbers no files tells nothing this way.
    const bool numbered = (ours.nFileIndexHigh | ours.nFileIndexLow) != 0;
    if (numbered && names_file(wide_name(name), ours)) return true;
    // Our new file is never copied, and nobody deletes or renames it while
    // we hold it: another file under its name is another run's.
    if (numbered && same_mode) return false;
    const HANDLE theirs = CreateFileW(
        wide_name(name), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (theirs == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER our_size{};
    LARGE_INTEGER their_size{};
    bool same = GetFileSizeEx(native(file), &our_size) && GetFileSizeEx(theirs, &their_size) &&
                our_size.QuadPart == their_size.QuadPart;
    char a[1 << 15];
    char b[sizeof a];
    const auto size = static_cast<std::uint64_t>(our_size.QuadPart);
    for (std::uint64_t at = 0; same && at < size;) {
        DWORD n = 0;
        DWORD m = 0;
        same = read_at(native(file), at, a, sizeof a, n) && n > 0 && read_at(theirs, at, b, n, m) &&
               m == n && std::equal(a, a + n, b);
        at += n;
    }
    CloseHandle(theirs);
    return same;
}

bool remove_if_same(const char* name, file_handle file) {
    // Through our own handle: whatever else has come under the name since
    // is not touched. It goes when the handle is closed, at the latest as
    // the process ends. A file that has left its name (renamed in as the
    // user file an instant before a Ctrl-C) is no longer unfinished; the
    // backup copy being made is registered without a name.
    BY_HANDLE_FILE_INFORMATION ours{};
    if (*name != '\0' &&
        !(GetFileInformationByHandle(native(file), &ours) && names_file(wide_name(name), ours)))
        return false;
    return delete_through(native(file));
}

long read_some(file_handle file, char* buffer, std::size_t size) {
    DWORD got = 0;
    if (!ReadFile(native(file), buffer, static_cast<DWORD>(size), &got, nullptr))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return static_cast<long>(got);
}

bool claim_room(file_handle, std::size_t, std::uint64_t&) {
    // No Windows volume keeps blocks for administrators: a full disk is
    // full for every run, and the write reports it.
    return true;
}

bool force_to_disk(file_handle file) {
    return FlushFileBuffers(native(file)) || not_supported_here(GetLastError());
}

bool close_file(file_handle file) {
    return CloseHandle(native(file));
}

bool remove_if_present(const char* name) {
    if (DeleteFileW(wide_name(name))) return true;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool held_open(const char* name) {
    // A file open elsewhere cannot be replaced, even by a holder that shares
    // deletion: so nothing is shared here, and any holder refuses the open.
    // Whoever opens the file in this instant is refused too, as by any open
    // for deleting, so the handle is closed at once.
    const HANDLE handle =
        CreateFileW(wide_name(name), DELETE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(handle);
    return false;
}

kept_as keep_as_backup(const char* user_file, file_handle opened, const char* backup) {
    const wide_name to(backup);
    if (CreateHardLinkW(to, wide_name(user_file), nullptr)) return kept_as::second_name;
    const DWORD error = GetLastError();
    // Refused for this file (too many links, or no right to add one) or by
    // this volume.
    if (!not_supported_here(error) && error != ERROR_TOO_MANY_LINKS && error != ERROR_ACCESS_DENIED)
        return kept_as::failed;
    // Without hard links a copy, on the disk before the user file is
    // replaced, keeps the user file in place all the same.
    return copy_to_disk(native(opened), to) ? kept_as::copy : kept_as::failed;
}

bool is_name_of(file_handle opened, const char* name) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(native(opened), &info) && names_file(wide_name(name), info);
}

bool replace_file(file_handle from, const char*, const char* to) {
    // Through the handle of our own file: whatever name it is under, it is
    // the one that goes in.
    const wide_name target(to);
    const std::size_t name_bytes = std::wcslen(target) * sizeof(wchar_t);
    alignas(FILE_RENAME_INFO) char buffer[sizeof(FILE_RENAME_INFO) + 64 * sizeof(wchar_t)]{};
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer);
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(name_bytes);
    std::memcpy(rename->FileName, static_cast<const wchar_t*>(target), name_bytes);
    // On the disk before the rename: once renamed, the file is the user
    // file, and a failure then would have the failure ending remove it.
    if (!FlushFileBuffers(native(from)) && !not_supported_here(GetLastError())) return false;
    return SetFileInformationByHandle(native(from), FileRenameInfo, rename, sizeof buffer);
}

bool sync_current_directory() {
    // A user who may create files here may not always open the folder for
    // writing; the write-through move is then all there is.
    if (flush_by_name(L".", FILE_FLAG_BACKUP_SEMANTICS)) return true;
    return GetLastError() == ERROR_ACCESS_DENIED;
}

bool move_back(const char* backup, const char* user_file) {
    // No file is moved away here (the backup is a second name or a copy).
    return MoveFileW(wide_name(backup), wide_name(user_file));
}

} // namespace quendix::fs
