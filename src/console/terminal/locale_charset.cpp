#include "console/terminal/locale_charset.hpp"

#include "console/screen/cp437.hpp"

#include <string>

namespace quendix {
namespace {

// Upper case, without the '-', '_' and '.' that spellings of one name differ by.
std::string folded(std::string_view name) {
    std::string out;
    for (const char c : name) {
        if (c == '-' || c == '_' || c == '.') continue;
        out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

// Latin-1 holds U+00A0 to U+00FF as those bytes; Latin-9 gave eight of them
// to other characters.
terminal_charset latin(bool nine) {
    terminal_charset set{false, {}};
    for (unsigned byte = 0x01; byte < 256; ++byte) {
        const char32_t glyph = cp437_glyph(static_cast<std::uint8_t>(byte));
        if (glyph < 0xA0 || glyph > 0xFF) continue;
        if (nine &&
            std::u32string_view(U"\u00A4\u00A6\u00A8\u00B4\u00B8\u00BC\u00BD\u00BE").find(glyph) !=
                std::u32string_view::npos)
            continue;
        set.own_byte[byte] = static_cast<std::uint8_t>(glyph);
    }
    return set;
}

} // namespace

std::optional<terminal_charset> known_charset(std::string_view name) {
    const std::string n = folded(name);
    if (n == "UTF8") return terminal_charset{};
    if (n == "ANSIX341968" || n == "ASCII" || n == "USASCII") return terminal_charset{false, {}};
    if (n == "ISO88591" || n == "LATIN1") return latin(false);
    if (n == "ISO885915" || n == "LATIN9") return latin(true);
    return std::nullopt;
}

std::string_view charset_in_locale_name(std::string_view locale) {
    if (locale == "C" || locale == "POSIX") return "ANSI_X3.4-1968";
    const auto dot = locale.find('.');
    if (dot == std::string_view::npos) return {};
    std::string_view set = locale.substr(dot + 1);
    return set.substr(0, set.find('@'));
}

} // namespace quendix
