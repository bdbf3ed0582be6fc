#include "driver/version_line.hpp"

#include <string>

#ifdef _WIN32
#include "console/handle_output.hpp"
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
    return write_all(GetStdHandle(STD_OUTPUT_HANDLE), line);
#else
    return write_all(STDOUT_FILENO, line);
#endif
}

} // namespace quendix
