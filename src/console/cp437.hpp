#pragma once
#include <cstdint>
#include <string>

namespace quendix {

// The Unicode glyph of a code page 437 byte as the DOS screen shows it:
// control bytes are pictures (0x1B is an arrow), NUL is a blank.
char32_t cp437_glyph(std::uint8_t byte);

// The code page 437 byte whose glyph this is: a printable byte where there is
// one, '?' where code page 437 has no such glyph.
std::uint8_t cp437_byte_for(char32_t glyph);

// Appends the glyph of a code page 437 byte, encoded as UTF-8.
void append_cp437_utf8(std::string& out, std::uint8_t byte);

} // namespace quendix
