#pragma once
#include <string>

namespace quendix::testing {

// Appends one code point, encoded as UTF-8, to what a test expects to see.
void append_utf8(std::string& out, char32_t c);

inline std::string utf8(char32_t c) {
    std::string out;
    append_utf8(out, c);
    return out;
}

} // namespace quendix::testing
