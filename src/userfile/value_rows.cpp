#include "userfile/value_rows.hpp"

namespace quendix {

void show_value_row(console& con, int row, std::string_view prefix, std::string_view label,
                    std::string_view value) {
    con.move_cursor(value_column, row);
    con.set_text_colour(light_cyan);
    con.write_text(prefix);
    con.write_text(label);
    con.write_text(": ");
    con.set_text_colour(white);
    if (!value.empty() && value.back() == '\n') value.remove_suffix(1);
    con.write_text(value.substr(0, value_room(prefix, label)));
}

} // namespace quendix
