#pragma once
// What the Windows helpers share: their own arguments handed on as the
// command line of the program they run.
#include <string>

namespace quendix::testing {

// The tests pass ASCII only: each byte is its character.
inline std::wstring widened(const char* text) {
    std::wstring out;
    while (*text != '\0') out += static_cast<wchar_t>(static_cast<unsigned char>(*text++));
    return out;
}

// Each word from `first` on quoted; the tests pass no quotes or backslashes
// at a word's end.
inline std::wstring command_line(int argc, char** argv, int first) {
    std::wstring line;
    for (int i = first; i < argc; ++i) {
        if (!line.empty()) line += L' ';
        line += L'"' + widened(argv[i]) + L'"';
    }
    return line;
}

} // namespace quendix::testing
