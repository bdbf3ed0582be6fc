#pragma once
#include <string>
#include <string_view>

namespace quendix::testing {

// Appends one code point, encoded as UTF-8, to what a test expects to see.
void append_utf8(std::string& out, char32_t c);

inline std::string utf8(char32_t c) {
    std::string out;
    append_utf8(out, c);
    return out;
}

inline std::string utf8(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) append_utf8(out, c);
    return out;
}

// The code points of well-formed UTF-8, as the program writes it.
std::u32string decoded_utf8(std::string_view utf8_text);

} // namespace quendix::testing
