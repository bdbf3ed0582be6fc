// Glyphs of code page 437 and back: what the Windows console shows of a
// report is put into the screen as the bytes of those glyphs.
#include "console/screen/cp437.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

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

// Printable ASCII goes over in blocks; every other byte, and a block cut
// by one, must come out as it does glyph by glyph.
TEST(Cp437, TextAsUtf8AsGlyphByGlyph) {
    std::vector<std::string> texts;
    for (const char odd : {'\x00', '\x1F', '\x7F', '\x80', '\xCD', '\xFF'})
        for (std::size_t at = 0; at < 20; ++at) {
            std::string text = "The quick brown fox~";
            text[at] = odd;
            texts.push_back(text);
        }
    std::string every_byte;
    for (unsigned byte = 0; byte <= 0xFF; ++byte) every_byte += static_cast<char>(byte);
    for (std::size_t from = 0; from < 9; ++from) texts.push_back(every_byte.substr(from));
    for (const std::string& text : texts) {
        std::string expected;
        for (const char c : text) {
            const utf8_glyph& g = cp437_utf8(static_cast<std::uint8_t>(c));
            expected.append(g.bytes, g.size);
        }
        std::string out(text.size() * 3 + 1, '\0');
        out.resize(static_cast<std::size_t>(put_cp437_utf8(text, out.data()) - out.data()));
        EXPECT_EQ(out, expected) << testing::PrintToString(text);
    }
}

} // namespace
