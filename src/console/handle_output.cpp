/*
 * Repeats WriteFile on the unwritten rest until nothing remains.
 */
#include "console/handle_output.hpp"

namespace quendix {

bool write_all(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD put = 0;
        if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr))
            return false;
        if (put == 0) {
            // WriteFile reported success here, so it left no error for the caller.
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        bytes.remove_prefix(put);
    }
    return true;
}

} // namespace quendix
