#pragma once
#include <string_view>
#include <vector>

namespace quendix {

// The text cut into lines of at most `width` characters, each behind the
// blank where it is cut; a word longer than a line is cut where the line
// ends. The lines together are the text, byte for byte.
std::vector<std::string_view> report_lines(std::string_view text, std::size_t width);

} // namespace quendix
