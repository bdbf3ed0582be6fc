#include "userfile/value_rows.hpp"

#include <algorithm>

namespace quendix {

void show_value_row(console& con, int row, std::string_view prefix, std::string_view label,
                    std::string_view value) {
    con.move_cursor(value_column, row);
    con.set_text_colour(light_cyan);
    // "<prefix><label>: " in one write, as far as the row reaches.
    char heading[shown_at_most];
    const std::size_t room = shown_at_most - (value_column - 1);
    std::size_t size = 0;
    for (const std::string_view part : {prefix, label, std::string_view(": ")}) {
        const std::size_t n = std::min(part.size(), room - size);
        std::copy_n(part.data(), n, heading + size);
        size += n;
    }
    con.write_text({heading, size});
    con.set_text_colour(white);
    if (!value.empty() && value.back() == '\n') value.remove_suffix(1);
    con.write_text(value.substr(0, value_room(prefix, label)));
}

} // namespace quendix
