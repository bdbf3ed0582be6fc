/*
 * Turns code page 437 bytes into what a terminal reads, through a 256-entry table that the two
 * constructors here fill once. Box glyphs pass through line_drawing_letter and frame_glyph unless
 * they stay UTF-8; the rest become UTF-8 or one byte of the terminal's own set. put_from_table
 * then strings the entries together and ignores their line_drawing flag.
 */
#include "console/backends/glyph_encoder.hpp"

#include "console/screen/cp437.hpp"

#include <cstring>

namespace quendix {
namespace {

constexpr std::uint8_t first_box = 0xB3;
constexpr std::uint8_t last_box = 0xDA;

// The single-line shape of each box glyph from 0xB3 to 0xDA, double and
// mixed lines included, as the letter the line-drawing set draws it with:
// j ┘, k ┐, l ┌, m └, n ┼, q ─, t ├, u ┤, v ┴, w ┬, x │.
constexpr std::string_view box_letters = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
static_assert(box_letters.size() == last_box - first_box + 1);

encoded_glyph one_byte(char c, bool line_drawing = false) {
    return encoded_glyph{{c, 0, 0, 0}, 1, line_drawing};
}

// A unicode frame would come out as ASCII here, so both constructors keep it away.
encoded_glyph frame_glyph(char letter, frame_glyphs frame) {
    if (frame == frame_glyphs::line_drawing) return one_byte(letter, true);
    return one_byte(letter == 'q' ? '-' : letter == 'x' ? '|' : '+');
}

} // namespace

char line_drawing_letter(std::uint8_t byte) {
    // The 0 tells the constructors that the byte is no box glyph. 0xBA, for one, gives index 7,
    // the letter x.
    if (byte < first_box || byte > last_box) return 0;
    return box_letters[byte - first_box];
}

glyph_encoder::glyph_encoder(frame_glyphs frame) : as_utf8_(false), frame_(frame) {
    for (unsigned byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<std::uint8_t>(byte);
        const char letter = line_drawing_letter(b);
        if (letter != 0 && frame != frame_glyphs::unicode) {
            table_[byte] = frame_glyph(letter, frame);
            continue;
        }
        const utf8_glyph& g = cp437_utf8(b);
        table_[byte] =
            encoded_glyph{{g.bytes[0], g.bytes[1], g.bytes[2], g.bytes[3]}, g.size, false};
    }
}

// One byte a glyph leaves no way to send unicode frames, so they become ascii.
glyph_encoder::glyph_encoder(const std::array<std::uint8_t, 256>& own_byte, frame_glyphs frame)
    : as_utf8_(false), frame_(frame == frame_glyphs::unicode ? frame_glyphs::ascii : frame) {
    for (unsigned byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<std::uint8_t>(byte);
        const char letter = line_drawing_letter(b);
        const char32_t glyph = cp437_glyph(b);
        // The order matters: own_byte entries for box glyphs and printable ASCII are never used.
        if (letter != 0)
            table_[byte] = frame_glyph(letter, frame_);
        else if (glyph >= 0x20 && glyph < 0x7F)
            table_[byte] = one_byte(static_cast<char>(glyph));
        else if (own_byte[byte] != 0)
            table_[byte] = one_byte(static_cast<char>(own_byte[byte]));
        else
            table_[byte] = one_byte('?');
    }
}

char* glyph_encoder::put_from_table(std::string_view bytes, char* out) const {
    // Each glyph copied whole, four bytes at a time.
    for (const char c : bytes) {
        const encoded_glyph& g = table_[static_cast<std::uint8_t>(c)];
        // Copies four bytes whatever the size; the next glyph overwrites the surplus. The last of
        // n glyphs may start at 3(n - 1), hence the room for 3n + 1.
        std::memcpy(out, g.bytes, sizeof g.bytes);
        out += g.size;
    }
    return out;
}

} // namespace quendix
