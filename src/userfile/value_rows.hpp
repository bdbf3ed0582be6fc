#pragma once
#include "console/console.hpp"

#include <cstddef>
#include <string_view>

namespace quendix {

// Where the values of the user file are shown: each row starts at this column.
inline constexpr int value_column = 20;
// No row shows more of a line than the screen holds: what is kept of a line
// to be shown.
inline constexpr std::size_t shown_at_most = screen_columns;

// How much of a value a row holds behind "<prefix><label>: ".
constexpr std::size_t value_room(std::string_view prefix, std::string_view label) {
    return shown_at_most - (value_column - 1) - prefix.size() - label.size() -
           std::string_view(": ").size();
}

// At column 20 of `row`: "<prefix><label>: " in light cyan, then the value in
// white as far as the row reaches. A long line is cut at the screen's edge
// instead of wrapping under the labels; its line feed shows nothing.
void show_value_row(console& con, int row, std::string_view prefix, std::string_view label,
                    std::string_view value);

} // namespace quendix
