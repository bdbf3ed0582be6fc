#pragma once
// Windows takes and gives text in UTF-16; the program's own text is UTF-8.
#include <string>
#include <string_view>

namespace quendix {

std::wstring wide_of(std::string_view utf8);
std::string utf8_of(std::wstring_view wide);

} // namespace quendix
