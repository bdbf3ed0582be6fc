/*
 * Translates code page 437 bytes to Unicode and back. Hand-written tables and a few ranges give
 * the code point of a byte, and from them a table of 256 UTF-8 forms is computed at compile time,
 * which serves both the single lookup and the bulk writer. The bulk writer bypasses it for blocks
 * of eight printable ASCII bytes. The way back searches the hand-written tables.
 */
#include "console/screen/cp437.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace quendix {
namespace {

// Eight glyphs to a line, in byte order.
// clang-format off
constexpr std::array<char16_t, 32> low_glyphs = {
    u' ', u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};

// Indexed by byte - 0x80, so 0x9C takes entry 28, the pound sign. cp437_byte_for searches it too:
// moving an entry changes both directions.
constexpr std::array<char16_t, 128> high_glyphs = {
    // 0x80
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    // 0x90
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    // 0xA0
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    // 0xB0
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    // 0xC0
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    // 0xD0
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    // 0xE0
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    // 0xF0
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};
// clang-format on

constexpr char32_t glyph_of(std::uint8_t byte) {
    if (byte < 0x20) return low_glyphs[byte];
    if (byte == 0x7F) return U'\u2302';
    if (byte < 0x80) return byte;
    return high_glyphs[byte - 0x80u];
}

// Needs no four-byte form, as the tables hold char16_t values. U+00C7 becomes C3 87, U+263A
// becomes E2 98 BA.
constexpr utf8_glyph encoded(char32_t cp) {
    utf8_glyph g{{0, 0, 0, 0}, 0};
    if (cp < 0x80) {
        g.bytes[0] = static_cast<char>(cp);
        g.size = 1;
    } else if (cp < 0x800) {
        g.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
        g.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
        g.size = 2;
    } else {
        g.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
        g.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        g.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
        g.size = 3;
    }
    return g;
}

// Made by the compiler: the screen's text is copied glyph by glyph from it.
constexpr std::array<utf8_glyph, 256> utf8_glyphs = [] {
    std::array<utf8_glyph, 256> table{};
    // The counter is wider than a byte: a std::uint8_t would wrap from 255 to 0 and the loop would
    // not end.
    for (unsigned byte = 0; byte < 256; ++byte)
        table[byte] = encoded(glyph_of(static_cast<std::uint8_t>(byte)));
    return table;
}();

} // namespace

char32_t cp437_glyph(std::uint8_t byte) {
    return glyph_of(byte);
}

const utf8_glyph& cp437_utf8(std::uint8_t byte) {
    return utf8_glyphs[byte];
}

namespace {

// Whether all eight bytes are printable ASCII (0x20 to 0x7E), each its own glyph.
bool printable_ascii(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    // High bits where a byte is below 0x20, or where it is 0x7F.
    const std::uint64_t below_blank = (word - ones * 0x20) & ~word;
    const std::uint64_t del = word ^ (ones * 0x7F);
    const std::uint64_t is_del = (del - ones) & ~del;
    // Bytes from 0x80 up show in the high bits of word itself. A borrow can mark the byte above a
    // hit wrongly, but only where there is a hit already, so the answer for the whole word holds.
    return ((word | below_blank | is_del) & highs) == 0;
}

} // namespace

char* put_cp437_utf8(std::string_view bytes, char* out) {
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at < end) {
        const std::size_t block = std::min<std::size_t>(8, static_cast<std::size_t>(end - at));
        std::uint64_t word;
        // The size test comes first, so that a tail of fewer than eight bytes is not read past its
        // end.
        if (block == 8 && (std::memcpy(&word, at, sizeof word), printable_ascii(word))) {
            std::memcpy(out, at, block);
            out += block;
            at += block;
            continue;
        }
        // Each glyph copied whole, four bytes at a time.
        for (const char* stop = at + block; at < stop; ++at) {
            const utf8_glyph& g = utf8_glyphs[static_cast<std::uint8_t>(*at)];
            // Only g.size bytes count: the next glyph overwrites the surplus zeros. After a final
            // three-byte glyph one zero lands beyond the returned end, which is why the buffer
            // needs its extra byte.
            std::memcpy(out, g.bytes, sizeof g.bytes);
            out += g.size;
        }
    }
    return out;
}

std::uint8_t cp437_byte_for(char32_t glyph) {
    // Also settles the blank, which NUL and 0x20 share: it gives 0x20, and the search of
    // low_glyphs below can start at 1.
    if (glyph >= 0x20 && glyph < 0x7F) return static_cast<std::uint8_t>(glyph);
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte)
        if (high_glyphs[byte - 0x80u] == glyph) return static_cast<std::uint8_t>(byte);
    for (unsigned byte = 1; byte < 0x20; ++byte)
        if (low_glyphs[byte] == glyph) return static_cast<std::uint8_t>(byte);
    // A '?' is ambiguous to the caller, since the question mark itself also gives it.
    return glyph == U'\u2302' ? 0x7F : '?';
}

} // namespace quendix
