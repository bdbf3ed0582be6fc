/*
 * Reads Windows' last error and turns an error number into UTF-8 text, by way of a wide-character
 * buffer that is trimmed before it is converted.
 */
#include "io/error_text.hpp"

#include <windows.h>

namespace quendix {

int last_error_number() {
    return static_cast<int>(GetLastError());
}

std::string error_text(int error_number) {
    if (error_number == 0) return "Unknown error";
    wchar_t buffer[512];
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                       FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                   nullptr, static_cast<DWORD>(error_number), 0, buffer,
                                   sizeof buffer / sizeof buffer[0], nullptr);
    // When no message is found n is 0, so the text is empty and the number is shown instead.
    std::wstring text(buffer, n);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\r' || text.back() == L'\n'))
        text.pop_back();
    if (text.empty()) return "Unknown error " + std::to_string(error_number);
    const int size = static_cast<int>(text.size());
    // The first call only measures. The length is passed in, so no terminating null is counted or
    // written.
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), bytes, nullptr, nullptr);
    return out;
}

} // namespace quendix
