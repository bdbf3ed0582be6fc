#pragma once
#include <cstdint>
#include <string_view>

namespace quendix {

// The Unicode glyph of a code page 437 byte as the DOS screen shows it:
// control bytes are pictures (0x1B is an arrow), NUL is a blank.
char32_t cp437_glyph(std::uint8_t byte);

// The code page 437 byte whose glyph this is: a printable byte where there is
// one, '?' where code page 437 has no such glyph.
std::uint8_t cp437_byte_for(char32_t glyph);

// The glyph of a code page 437 byte encoded as UTF-8: `size` bytes, the
// rest of the four zero, so that it can be copied as a whole.
struct utf8_glyph {
    char bytes[4];
    std::uint8_t size;
};
const utf8_glyph& cp437_utf8(std::uint8_t byte);

// Writes the glyphs of the bytes as UTF-8 from `out` on, which must have room
// for three bytes a glyph and one more; returns the end of what it wrote.
char* put_cp437_utf8(std::string_view bytes, char* out);

} // namespace quendix
