/*
 * Draws one value row from left to right and cuts the value to the columns its label leaves free.
 */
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
    // "Old Security Level: " takes 19 + 4 + 14 + 2 = 39 columns off; the difference is unsigned,
    // so the texts must fit the row.
    const std::size_t room = shown_at_most - (value_column - 1) - prefix.size() - label.size() -
                             std::string_view(": ").size();
    con.write_text(value.substr(0, room));
}

} // namespace quendix
