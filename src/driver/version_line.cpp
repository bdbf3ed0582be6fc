#include "driver/version_line.hpp"

#include "io/write_all.hpp"

#include <string>

namespace quendix {

// Written as bytes, as the plain screen is: a line feed alone on Windows too.
bool write_version_line(std::string_view version_text) {
    std::string line = "quendix ";
    line += version_text;
    line += '\n';
    return write_all(standard_output(), line);
}

} // namespace quendix
