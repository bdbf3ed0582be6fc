#include "driver/banner.hpp"

#include "driver/placed_text.hpp"

#include <string_view>

namespace quendix {
namespace {

// Code page 437 double-line frame, 40 characters a line and its line feed;
// made by the compiler, so that nothing is built at start.
struct frame_line {
    char text[41];
    constexpr frame_line(char left, char fill, char right) : text{} {
        text[0] = left;
        for (int i = 1; i <= 38; ++i) text[i] = fill;
        text[39] = right;
        text[40] = '\n';
    }
    constexpr operator std::string_view() const { return {text, sizeof text}; }
};

constexpr frame_line frame_top('\xC9', '\xCD', '\xBB');
constexpr frame_line frame_middle('\xBA', ' ', '\xBA');
constexpr frame_line frame_bottom('\xC8', '\xCD', '\xBC');

} // namespace

void draw_banner(console& con, std::string_view version_text) {
    con.move_cursor(20, 5);
    con.set_text_colour(light_blue);
    con.write_text(frame_top);
    for (int row = 6; row <= 9; ++row) {
        con.move_cursor(20, row);
        con.write_text(frame_middle);
    }
    con.move_cursor(20, 10);
    con.write_text(frame_bottom);

    write_at(con, yellow, 30, 6, "Quendix");
    write_at(con, cyan, 34, 7, "version ");
    con.write_text(version_text);
    write_at(con, white, 31, 8, "by the Quendix developers");
    write_at(con, light_green, 25, 9, "Quendix Home BBS  555-0142");
}

} // namespace quendix
