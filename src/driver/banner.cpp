#include "driver/banner.hpp"

#include "driver/placed_text.hpp"

#include <string>

namespace quendix {
namespace {

// Code page 437 double-line frame, 40 characters a line.
const std::string frame_top = "\xC9" + std::string(38, '\xCD') + "\xBB\n";
const std::string frame_middle = "\xBA" + std::string(38, ' ') + "\xBA\n";
const std::string frame_bottom = "\xC8" + std::string(38, '\xCD') + "\xBC\n";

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
    write_at(con, cyan, 34, 7, "version " + std::string(version_text));
    write_at(con, white, 31, 8, "by the Quendix developers");
    write_at(con, light_green, 25, 9, "Quendix Home BBS  555-0142");
}

} // namespace quendix
