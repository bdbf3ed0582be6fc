#include "console/backends/glyph_encoder.hpp"
#include "console/backends/terminal_backend.hpp"
#include "console/screen/screen.hpp"
#include "console/terminal/locale_charset.hpp"
#include "support/encoded_glyphs.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

using namespace quendix;
using quendix::testing::encoded;

namespace {

glyph_encoder latin1_with(frame_glyphs frame) {
    return glyph_encoder(known_charset("ISO-8859-1")->own_byte, frame);
}

} // namespace

// Where a locale cannot be loaded (a static build may not load one), the
// set its name holds.
TEST(LocaleCharset, SetFromTheLocalesName) {
    struct name_case {
        std::string_view locale;
        std::string_view set;
    };
    for (const name_case& c :
         {name_case{"C", "ANSI_X3.4-1968"}, name_case{"POSIX", "ANSI_X3.4-1968"},
          name_case{"en_US.UTF-8", "UTF-8"}, name_case{"de_DE.utf8@euro", "utf8"},
          name_case{"fr_FR.ISO-8859-1@euro", "ISO-8859-1"}, name_case{"de_DE", ""}}) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(charset_in_locale_name(c.locale), c.set);
    }
    EXPECT_TRUE(known_charset("utf8")->utf8);
    EXPECT_TRUE(known_charset("UTF-8")->utf8);
    EXPECT_FALSE(known_charset("ANSI_X3.4-1968")->utf8);
    EXPECT_FALSE(known_charset("iso88591")->utf8);
    EXPECT_FALSE(known_charset("KOI8-R").has_value());
    EXPECT_FALSE(known_charset("").has_value());
}

// Every glyph one byte of the set or '?', never 0x80 to 0x9F; Latin-9 gave
// the places of ¼ ½ away.
TEST(LocaleCharset, EightBitSetsSendNoControls) {
    for (const char* set : {"ISO-8859-1", "ISO-8859-15", "ASCII"}) {
        SCOPED_TRACE(set);
        const glyph_encoder glyphs(known_charset(set)->own_byte, frame_glyphs::line_drawing);
        for (unsigned byte = 0; byte < 256; ++byte) {
            const std::string out = encoded(glyphs, std::string(1, static_cast<char>(byte)));
            ASSERT_EQ(out.size(), 1u) << byte;
            const auto b = static_cast<unsigned char>(out[0]);
            EXPECT_FALSE(b >= 0x80 && b <= 0x9F) << byte;
        }
    }
    EXPECT_EQ(encoded(latin1_with(frame_glyphs::ascii), "\x81\x82\x80\x9C\xAC\xAB"),
              "\xFC\xE9\xC7\xA3\xBC\xBD");
    const glyph_encoder latin9(known_charset("ISO-8859-15")->own_byte, frame_glyphs::ascii);
    EXPECT_EQ(encoded(latin9, "\x81\xAC\xAB"), "\xFC??");
    EXPECT_EQ(
        encoded(glyph_encoder(known_charset("ASCII")->own_byte, frame_glyphs::ascii), "\x81\xB0"),
        "??");
}

// The frame's double lines as the line-drawing set's single ones, or ASCII.
TEST(LocaleCharset, FrameGlyphs) {
    const std::string_view box = "\xC9\xCD\xBB\xBA\xC8\xBC\xC4\xB3\xC5";
    EXPECT_EQ(encoded(latin1_with(frame_glyphs::line_drawing), box), "lqkxmjqxn");
    EXPECT_EQ(encoded(latin1_with(frame_glyphs::ascii), box), "+-+|++-|+");
    EXPECT_EQ(encoded(glyph_encoder(frame_glyphs::ascii), box), "+-+|++-|+");
    EXPECT_EQ(encoded(glyph_encoder(frame_glyphs::ascii), "\x81"), "\xC3\xBC");
}

// No burst leaves the terminal in the line-drawing set, even where its last
// cell is a line: the shell's and standard error's letters would be lines.
TEST(TerminalBackend, BurstEndsInTheTerminalsOwnSet) {
    screen model;
    model.clear();
    model.move_cursor(20, 5);
    model.write("ab\xC9\xCD");
    terminal_backend backend(25, latin1_with(frame_glyphs::line_drawing));
    // The burst before standard error's text, and the last one.
    const std::string before_other_text = backend.catch_up(model);
    model.write("\xBB");
    const std::string last = backend.finish(model);
    for (const std::string& burst : {before_other_text, last}) {
        const auto into = burst.rfind("\x1b(0");
        ASSERT_NE(into, std::string::npos);
        EXPECT_NE(burst.find("\x1b(B", into), std::string::npos);
    }
}
