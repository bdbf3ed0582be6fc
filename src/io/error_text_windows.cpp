#include "io/error_text.hpp"

#include "io/utf16.hpp"

#include <windows.h>

namespace quendix {

int last_error_number() {
    return static_cast<int>(GetLastError());
}

std::string system_error_text(int error_number) {
    wchar_t buffer[512];
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                       FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                   nullptr, static_cast<DWORD>(error_number), 0, buffer,
                                   sizeof buffer / sizeof buffer[0], nullptr);
    std::wstring_view text(buffer, n);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\r' || text.back() == L'\n'))
        text.remove_suffix(1);
    return utf8_of(text);
}

} // namespace quendix
