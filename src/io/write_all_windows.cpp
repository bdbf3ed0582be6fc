/*
 * Hands out the standard handles and writes bytes through WriteFile until none are left.
 */
#include "io/write_all.hpp"

#include <windows.h>

namespace quendix {

file_handle standard_output() {
    return reinterpret_cast<file_handle>(GetStdHandle(STD_OUTPUT_HANDLE));
}

file_handle standard_error() {
    return reinterpret_cast<file_handle>(GetStdHandle(STD_ERROR_HANDLE));
}

bool write_all(file_handle file, std::string_view bytes) {
    const HANDLE handle = reinterpret_cast<HANDLE>(file);
    while (!bytes.empty()) {
        DWORD put = 0;
        if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr))
            return false;
        // A success that took nothing would repeat forever. WriteFile has set no error for it, so
        // one is set here for the caller to read.
        if (put == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        bytes.remove_prefix(put);
    }
    return true;
}

} // namespace quendix
