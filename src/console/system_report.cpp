#include "console/system_report.hpp"

namespace quendix {

std::vector<std::string_view> report_lines(std::string_view text, std::size_t width) {
    if (width == 0) width = 1;
    std::vector<std::string_view> lines;
    while (text.size() > width) {
        // The blank stays at the end of its line, where it shows as nothing.
        const std::size_t blank = text.find_last_of(' ', width - 1);
        const std::size_t cut = blank == std::string_view::npos || blank == 0 ? width : blank + 1;
        lines.push_back(text.substr(0, cut));
        text.remove_prefix(cut);
    }
    lines.push_back(text);
    return lines;
}

} // namespace quendix
