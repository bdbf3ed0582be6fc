// Glyphs of code page 437 and back: what the Windows console shows of a
// report is put into the screen as the bytes of those glyphs.
#include "console/screen/cp437.hpp"

#include <gtest/gtest.h>

namespace {

using namespace quendix;

TEST(Cp437, EveryByteButNulComesBackFromItsGlyph) {
    for (unsigned byte = 1; byte <= 0xFF; ++byte) {
        const auto b = static_cast<std::uint8_t>(byte);
        EXPECT_EQ(cp437_byte_for(cp437_glyph(b)), b) << "byte " << byte;
    }
}

TEST(Cp437, GlyphsWithoutAByte) {
    struct glyph_case {
        char32_t glyph;
        std::uint8_t byte;
    };
    for (const glyph_case c :
         {glyph_case{U' ', 0x20}, glyph_case{U'\u20AC', '?'}, glyph_case{U'\u00E9', 0x82},
          glyph_case{U'\U0001F600', '?'}, glyph_case{U'\x1B', '?'}})
        EXPECT_EQ(cp437_byte_for(c.glyph), c.byte) << static_cast<unsigned>(c.glyph);
}

} // namespace
