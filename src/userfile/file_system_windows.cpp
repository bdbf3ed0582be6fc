#include "userfile/file_system.hpp"

#include <aclapi.h>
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

// A file left under the new file's name by an earlier run is deleted: any
// program may still hold it open, so it is never written. Any other entry
// there was planted, and stays as it is. The checks and the deletion go
// through one handle, so that they concern one and the same entry.
bool clear_leftover(const wchar_t* name) {
    const HANDLE handle = CreateFileW(
        name, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD error = why_not_a_plain_file(handle, info);
    if (error != ERROR_SUCCESS) {
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        error = ERROR_CANT_ACCESS_FILE;
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        error = ERROR_ACCESS_DENIED;
    } else if (info.nNumberOfLinks > 1) {
        error = ERROR_TOO_MANY_LINKS; // a second name of another file
    } else {
        FILE_DISPOSITION_INFO dispose{};
        dispose.DeleteFile = TRUE;
        if (!SetFileInformationByHandle(handle, FileDispositionInfo, &dispose, sizeof dispose))
            error = GetLastError();
    }
    CloseHandle(handle);
    SetLastError(error);
    return error == ERROR_SUCCESS;
}

} // namespace

int last_error() {
    return static_cast<int>(GetLastError());
}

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
        CreateFileW(name, GENERIC_WRITE | WRITE_DAC, 0, nullptr, CREATE_NEW,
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

file_handle open_new_file(const char* name, file_handle user_file) {
    const wide_name new_name(name);
    if (!clear_leftover(new_name)) return no_file;
    // Made here and now, or not at all: whatever appears under the name
    // after the deletion is somebody else's.
    return ours(create_guarded(new_name, native(user_file)));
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

bool cut_file_at(file_handle file, std::uint64_t size) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(native(file), at, nullptr, FILE_BEGIN) && SetEndOfFile(native(file));
}

bool close_file(file_handle file) {
    return CloseHandle(native(file));
}

bool remove_file(const char* name) {
    return DeleteFileW(wide_name(name));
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

bool replace_file(const char* from, const char* to) {
    return MoveFileExW(wide_name(from), wide_name(to),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool sync_current_directory() {
    // A user who may create files here may not always open the folder for
    // writing; the write-through move is then all there is.
    if (flush_by_name(L".", FILE_FLAG_BACKUP_SEMANTICS)) return true;
    return GetLastError() == ERROR_ACCESS_DENIED;
}

} // namespace quendix::fs
