#include "userfile/directory_lock.hpp"

#include <windows.h>

#include <cstdint>
#include <sddl.h>
#include <string>

namespace quendix::fs {
namespace {

// The folder's full path in one spelling for every run: the final path where
// the system gives it (whatever drive letter or link led here), in capitals,
// since Windows names are case-blind.
std::wstring folder_path() {
    std::wstring path(32768, L'\0');
    DWORD length = 0;
    const HANDLE folder = CreateFileW(L".", FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder != INVALID_HANDLE_VALUE) {
        length = GetFinalPathNameByHandleW(folder, path.data(), static_cast<DWORD>(path.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        CloseHandle(folder);
    }
    if (length == 0 || length >= path.size())
        length = GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data());
    if (length == 0 || length >= path.size()) return {};
    path.resize(length);
    if (path.starts_with(L"\\\\?\\UNC\\"))
        path.replace(0, 8, L"\\\\");
    else if (path.starts_with(L"\\\\?\\"))
        path.erase(0, 4);
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    return path;
}

// A mutex name may not hold backslashes nor be as long as a path can be: the
// path goes in as a 64-bit FNV-1a hash.
std::wstring mutex_name(const std::wstring& path) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const wchar_t c : path) {
        hash ^= static_cast<std::uint16_t>(c);
        hash *= 1099511628211ull;
    }
    std::wstring name = L"Global\\quendix-folder-";
    for (int shift = 60; shift >= 0; shift -= 4) name += L"0123456789abcdef"[(hash >> shift) & 0xF];
    return name;
}

// Every account's runs meet at the one mutex: anyone may wait for it and
// take it, nobody but its maker may change who may.
HANDLE open_mutex(const std::wstring& name) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;0x00100001;;;WD)",
                                                             SDDL_REVISION_1, &descriptor, nullptr))
        security.lpSecurityDescriptor = descriptor;
    HANDLE mutex = CreateMutexW(&security, FALSE, name.c_str());
    // Made by another account: opened, with no more than waiting needs.
    if (mutex == nullptr && GetLastError() == ERROR_ACCESS_DENIED)
        mutex = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str());
    const DWORD error = GetLastError();
    if (descriptor != nullptr) LocalFree(descriptor);
    SetLastError(error);
    return mutex;
}

} // namespace

directory_lock lock_current_directory(std::chrono::milliseconds patience,
                                      const std::function<void()>& before_waiting) {
    const std::wstring path = folder_path();
    if (path.empty()) return directory_lock::unavailable;
    const HANDLE mutex = open_mutex(mutex_name(path));
    if (mutex == nullptr) {
        // A name held against us is someone's lock all the same.
        return GetLastError() == ERROR_ACCESS_DENIED ? directory_lock::busy
                                                     : directory_lock::unavailable;
    }
    // The handle stays open and the mutex owned until the process ends; a
    // run that dies holding it leaves it abandoned, which the next one takes.
    DWORD got = WaitForSingleObject(mutex, 0);
    if (got == WAIT_TIMEOUT) {
        before_waiting();
        got = WaitForSingleObject(mutex, static_cast<DWORD>(patience.count()));
        // The lock as it is at the end decides, also after a suspended wait.
        if (got == WAIT_TIMEOUT) got = WaitForSingleObject(mutex, 0);
    }
    switch (got) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:
        return directory_lock::held;
    case WAIT_TIMEOUT:
        CloseHandle(mutex);
        return directory_lock::busy;
    default:
        CloseHandle(mutex);
        return directory_lock::unavailable;
    }
}

} // namespace quendix::fs
