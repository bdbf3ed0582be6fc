#include "driver/banner.hpp"

#include "driver/placed_text.hpp"

#include <cstdint>
#include <string_view>

namespace quendix {
namespace {

// The frame's place and size on the screen.
constexpr int left = 20;
constexpr int top = 5;
constexpr int width = 40;
constexpr int height = 6;

// The frame and its fixed texts, cell by cell, made by the compiler: at the
// start they are copied in, row by row, instead of written text by text.
struct banner_cells {
    char chars[height][width];
    std::uint16_t colours[height][width];

    // A text inside the frame, at its screen position.
    constexpr void put(unsigned colour, int column, int row, std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            chars[row - top][column - left + static_cast<int>(i)] = text[i];
            colours[row - top][column - left + static_cast<int>(i)] =
                static_cast<std::uint16_t>(colour);
        }
    }
};

// Code page 437's double-line frame in light blue, then the texts.
constexpr banner_cells drawn_banner() {
    banner_cells b{};
    for (int row = 0; row < height; ++row) {
        const bool edge = row == 0 || row == height - 1;
        for (int column = 0; column < width; ++column) {
            b.chars[row][column] = edge ? '\xCD' : ' ';
            b.colours[row][column] = light_blue;
        }
        if (!edge) b.chars[row][0] = b.chars[row][width - 1] = '\xBA';
    }
    b.chars[0][0] = '\xC9';
    b.chars[0][width - 1] = '\xBB';
    b.chars[height - 1][0] = '\xC8';
    b.chars[height - 1][width - 1] = '\xBC';
    b.put(yellow, 30, 6, "Quendix");
    b.put(cyan, 34, 7, "version ");
    b.put(white, 31, 8, "by the Quendix developers");
    return b;
}

constexpr banner_cells banner = drawn_banner();

} // namespace

void draw_banner(console& con, std::string_view version_text) {
    for (int row = 0; row < height; ++row)
        con.paint_row(left, top + row, {banner.chars[row], width}, banner.colours[row]);
    write_at(con, cyan, 42, 7, version_text);
    write_at(con, light_green, 25, 9, "Quendix Home BBS  555-0142");
}

} // namespace quendix
