#include "userfile/file_system.hpp"

#include <string>
#include <windows.h>

namespace quendix::fs {
namespace {

HANDLE native(file_handle file) {
    return reinterpret_cast<HANDLE>(file);
}

file_handle ours(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? no_file : reinterpret_cast<file_handle>(handle);
}

// The names are ours and plain ASCII; the wide calls take them as they are.
std::wstring wide(const char* name) {
    return std::wstring(name, name + std::char_traits<char>::length(name));
}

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
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_DIRECTORY;
    return ERROR_SUCCESS;
}

// The answers of a file system that has no hard links (FAT, as shared with
// DOS emulators) or will not give one for this file.
bool hard_links_refused(DWORD error) {
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
           error == ERROR_TOO_MANY_LINKS || error == ERROR_ACCESS_DENIED;
}

} // namespace

int last_error() {
    return static_cast<int>(GetLastError());
}

bool entry_exists(const char* name) {
    if (GetFileAttributesW(wide(name).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

file_handle open_user_file(const char* name, protection& found) {
    // Other programs of the board may read or write it meanwhile, as on DOS.
    const HANDLE handle = CreateFileW(wide(name).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return no_file;
    BY_HANDLE_FILE_INFORMATION info{};
    if (const DWORD error = why_not_a_plain_file(handle, info)) return give_up(handle, error);
    // Access rights on Windows come from the directory, whose list the new
    // file inherits just as the user file did: nothing to take over.
    found = {};
    return ours(handle);
}

file_handle open_new_file(const char* name, [[maybe_unused]] const protection& like) {
    // A reparse point (a symbolic link or junction) is opened as itself, so
    // that it can be refused instead of followed.
    const HANDLE handle =
        CreateFileW(wide(name).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return no_file;
    BY_HANDLE_FILE_INFORMATION info{};
    if (const DWORD error = why_not_a_plain_file(handle, info)) return give_up(handle, error);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return give_up(handle, ERROR_CANT_ACCESS_FILE);
    if (info.nNumberOfLinks > 1) return give_up(handle, ERROR_TOO_MANY_LINKS);
    if (!SetEndOfFile(handle)) return give_up(handle, GetLastError());
    return ours(handle);
}

long read_some(file_handle file, char* buffer, std::size_t size) {
    DWORD got = 0;
    if (!ReadFile(native(file), buffer, static_cast<DWORD>(size), &got, nullptr))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return static_cast<long>(got);
}

bool write_all(file_handle file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD put = 0;
        if (!WriteFile(native(file), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr))
            return false;
        if (put == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        bytes.remove_prefix(put);
    }
    return true;
}

bool force_to_disk(file_handle file) {
    // ERROR_INVALID_FUNCTION: this file system cannot force its data.
    return FlushFileBuffers(native(file)) || GetLastError() == ERROR_INVALID_FUNCTION;
}

bool close_file(file_handle file) {
    return CloseHandle(native(file));
}

bool remove_file(const char* name) {
    return DeleteFileW(wide(name).c_str());
}

kept_as keep_as_backup(const char* user_file, const char* backup) {
    const std::wstring from = wide(user_file);
    const std::wstring to = wide(backup);
    if (CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) return kept_as::second_name;
    // Without hard links a copy keeps the user file in place all the same.
    if (hard_links_refused(GetLastError()) && CopyFileW(from.c_str(), to.c_str(), TRUE))
        return kept_as::copy;
    return kept_as::failed;
}

bool replace_file(const char* from, const char* to) {
    // Write-through: the call returns once the move is on the disk.
    return MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool sync_current_directory() {
    // The write-through replacement has already put the directory on disk.
    return true;
}

} // namespace quendix::fs
