#include "io/utf16.hpp"

#include <windows.h>

namespace quendix {

std::wstring wide_of(std::string_view utf8) {
    const int size = static_cast<int>(utf8.size());
    // Never more UTF-16 units than UTF-8 bytes.
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), size);
    wide.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return wide;
}

std::string utf8_of(std::wstring_view wide) {
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace quendix
