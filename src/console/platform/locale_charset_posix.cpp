#include "console/terminal/locale_charset.hpp"

#include "console/screen/cp437.hpp"

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <langinfo.h>
#include <string>

namespace quendix {
namespace {

// The locale's name as setlocale(LC_CTYPE, "") looks it up.
std::string_view locale_name_in_environment(const terminal_environment& env) {
    for (const char* value : {env.lc_all, env.lc_ctype, env.lang})
        if (value != nullptr && *value != '\0') return value;
    return "C";
}

// A set only the loaded locale knows: its own converter says which glyphs
// it holds as a single byte of 0xA0 to 0xFF. Longer characters may be drawn
// two columns wide, and shifting states could leave the terminal shifted.
terminal_charset from_loaded_locale() {
    terminal_charset set{false, {}};
    for (unsigned byte = 0x01; byte < 256; ++byte) {
        const char32_t glyph = cp437_glyph(static_cast<std::uint8_t>(byte));
        if (glyph < 0x80) continue;
        char bytes[MB_LEN_MAX];
        std::mbstate_t state{};
        const std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(glyph), &state);
        if (n == 1 && static_cast<unsigned char>(bytes[0]) >= 0xA0 && std::mbsinit(&state))
            set.own_byte[byte] = static_cast<std::uint8_t>(bytes[0]);
    }
    return set;
}

} // namespace

terminal_charset charset_of_locale(const terminal_environment& env) {
    // A name that holds a known set settles it as loading the locale would,
    // without setlocale's reading of locale.alias, which costs more than the
    // rest of a run.
    if (const auto named = known_charset(charset_in_locale_name(locale_name_in_environment(env))))
        return *named;
    const bool loaded = std::setlocale(LC_CTYPE, "") != nullptr;
    const std::string name =
        loaded ? nl_langinfo(CODESET)
               : std::string(charset_in_locale_name(locale_name_in_environment(env)));
    terminal_charset set{false, {}};
    if (const auto known = known_charset(name))
        set = *known;
    else if (loaded)
        set = from_loaded_locale();
    // The rest of the program reads bytes as the C locale does.
    std::setlocale(LC_CTYPE, "C");
    return set;
}

} // namespace quendix
