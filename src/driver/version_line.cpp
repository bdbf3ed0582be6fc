#include "driver/version_line.hpp"

#include "io/error_text.hpp"
#include "io/write_all.hpp"

#include <string>

namespace quendix {

// Written as bytes, as the plain screen is: a line feed alone on Windows too.
int write_version_line(std::string_view version_text) {
    std::string line = "quendix ";
    line += version_text;
    line += '\n';
    if (write_all(standard_output(), line)) return 0;
    const std::string why = "quendix: " + error_text(last_error_number()) + "\n";
    write_all(standard_error(), why);
    return 1;
}

} // namespace quendix
