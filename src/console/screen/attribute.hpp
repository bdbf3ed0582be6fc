#pragma once
#include <cstdint>

namespace quendix {

// The sixteen colours of the DOS text screen, by their DOS numbers.
enum colour : unsigned {
    black = 0,
    blue = 1,
    green = 2,
    cyan = 3,
    red = 4,
    magenta = 5,
    brown = 6,
    light_grey = 7,
    dark_grey = 8,
    light_blue = 9,
    light_green = 10,
    light_cyan = 11,
    light_red = 12,
    light_magenta = 13,
    yellow = 14,
    white = 15,
};

// A DOS text attribute: bits 0-3 foreground, 4-6 background, 7 blink.
// A terminal cannot tell us the colours of the cell under its cursor, so the
// colours in force at start are the terminal's own defaults; the two marks
// say that the foreground or background is still that default.
struct text_attr {
    std::uint8_t bits = light_grey;
    bool default_fg = false;
    bool default_bg = false;

    unsigned foreground() const { return bits & 0x0Fu; }
    unsigned background() const { return (bits >> 4) & 0x07u; }
    bool blink() const { return (bits & 0x80u) != 0; }

    friend bool operator==(const text_attr&, const text_attr&) = default;
};

// Bits 0-3 and 7 come from the colour; the background stays.
inline text_attr with_colour(text_attr a, unsigned colour) {
    a.bits = static_cast<std::uint8_t>((a.bits & 0x70u) | (colour & 0x8Fu));
    a.default_fg = false;
    return a;
}

// Bits 4-6 come from the colour's bits 0-2; foreground and blink stay.
inline text_attr with_background(text_attr a, unsigned colour) {
    a.bits = static_cast<std::uint8_t>((a.bits & 0x8Fu) | ((colour & 0x07u) << 4));
    a.default_bg = false;
    return a;
}

// The attribute a terminal starts with: its own default colours.
inline constexpr text_attr terminal_default_attr{light_grey, true, true};

} // namespace quendix
