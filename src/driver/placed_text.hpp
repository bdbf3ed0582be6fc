#pragma once
#include "console/console.hpp"

#include <string_view>

namespace quendix {

// A fixed text of the banner or usage screen: its colour, its place, its words.
inline void write_at(console& con, unsigned colour, int column, int row, std::string_view text) {
    con.set_text_colour(colour);
    con.move_cursor(column, row);
    con.write_text(text);
}

} // namespace quendix
