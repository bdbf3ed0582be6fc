#include "driver/version_line.hpp"

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include "console/fd_output.hpp"
#include <unistd.h>
#endif

namespace quendix {

bool write_version_line(std::string_view version_text) {
    std::string line = "quendix ";
    line += version_text;
    line += '\n';
#ifdef _WIN32
    // Written as bytes, as the plain screen is: a line feed alone on Windows too.
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    std::string_view rest = line;
    while (!rest.empty()) {
        DWORD put = 0;
        if (!WriteFile(out, rest.data(), static_cast<DWORD>(rest.size()), &put, nullptr) ||
            put == 0)
            return false;
        rest.remove_prefix(put);
    }
    return true;
#else
    return write_all(STDOUT_FILENO, line);
#endif
}

} // namespace quendix
