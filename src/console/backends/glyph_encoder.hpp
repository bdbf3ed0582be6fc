#pragma once
#include "console/screen/cp437.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quendix {

// How the box-drawing glyphs of code page 437 (0xB3 to 0xDA) go out.
enum class frame_glyphs {
    unicode,      // as their own characters, like every other glyph
    line_drawing, // the terminal's line-drawing set, ESC ( 0: single lines
    ascii,        // '+', '-' and '|'
};

// The bytes that show one code page 437 byte's glyph on a terminal or in
// text; `line_drawing` ones are letters of the line-drawing set and must be
// sent between ESC ( 0 and ESC ( B.
struct encoded_glyph {
    char bytes[4];
    std::uint8_t size;
    bool line_drawing;
};

// The table from code page 437 bytes to a terminal's bytes, chosen once for
// the terminal or text the screen goes to.
class glyph_encoder {
  public:
    // Every glyph as UTF-8, as a UTF-8 terminal, a pipe and a file get it:
    // straight from the code page's own table, nothing to build.
    glyph_encoder() = default;
    // UTF-8 with the box glyphs drawn otherwise.
    explicit glyph_encoder(frame_glyphs frame);
    // A terminal of an 8-bit character set: `own_byte` holds, for each code
    // page 437 byte, the set's own byte for its glyph, or 0 where the set
    // has none ('?' is shown then). Bytes 0x80 to 0x9F are never taken:
    // such a terminal reads them as controls.
    glyph_encoder(const std::array<std::uint8_t, 256>& own_byte, frame_glyphs frame);

    frame_glyphs frame() const { return frame_; }
    bool line_drawing(std::uint8_t byte) const { return !as_utf8_ && table_[byte].line_drawing; }
    // Writes the glyphs from `out` on, which must have room for three bytes
    // a glyph and one more; returns the end of what it wrote. For plain
    // text: the encoder must not use the line-drawing set.
    char* put(std::string_view bytes, char* out) const {
        return as_utf8_ ? put_cp437_utf8(bytes, out) : put_from_table(bytes, out);
    }

  private:
    char* put_from_table(std::string_view bytes, char* out) const;

    bool as_utf8_ = true;
    frame_glyphs frame_ = frame_glyphs::unicode;
    // Empty for UTF-8, whose glyphs come from the code page's own table: an
    // encoder is then cheap to make and to hand over.
    std::vector<encoded_glyph> table_;
};

// The line-drawing letter of a code page 437 box glyph, 0 for other bytes.
char line_drawing_letter(std::uint8_t byte);

} // namespace quendix
