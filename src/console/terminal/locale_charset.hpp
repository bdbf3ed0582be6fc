#pragma once
#include "console/platform/terminal_environment.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quendix {

// The character set a terminal is taken to use: the one its locale names,
// as terminal programs go by.
struct terminal_charset {
    bool utf8 = true;
    // Any other set: the set's own byte for the glyph of each code page 437
    // byte, 0 where it has none.
    std::array<std::uint8_t, 256> own_byte{};
};

// A set by its name as the C library gives it or as a locale's name holds it
// ("UTF-8", "utf8", "ISO-8859-1", "iso885915", "ANSI_X3.4-1968"): UTF-8,
// ASCII, Latin-1 and Latin-9 are known; nothing for any other name.
std::optional<terminal_charset> known_charset(std::string_view name);

// The set part of a locale's name: "ISO-8859-1" of "de_DE.ISO-8859-1@euro",
// ASCII's name for "C" and "POSIX", empty where the name has none.
std::string_view charset_in_locale_name(std::string_view locale);

// The set of the locale the environment asks for (LC_ALL, LC_CTYPE, LANG):
// the one its name holds where that is a known set, else as setlocale and
// nl_langinfo find it, read from the locale's own converter where it is not
// known by name; a locale this program cannot load (a static build may not)
// counts as ASCII. The program's own locale stays "C".
terminal_charset charset_of_locale(const terminal_environment& env = read_terminal_environment());

} // namespace quendix
