#include "console/screen.hpp"

#include <algorithm>

namespace quendix {

screen::screen(text_attr attr) : attr_(attr), cleared_with_(attr) {
    cells_.fill(cell{' ', attr});
}

void screen::clear() {
    cells_.fill(cell{' ', attr_});
    column_ = 1;
    row_ = 1;
    ++clears_;
    cleared_with_ = attr_;
}

void screen::move_cursor(int column, int row) {
    if (column < 1 || column > screen_columns || row < 1 || row > screen_rows) return;
    column_ = column;
    row_ = row;
}

void screen::write(std::string_view bytes) {
    for (char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte == '\n') {
            line_feed();
        } else if (byte == '\r') {
            column_ = 1;
        } else {
            put(byte);
            if (++column_ > screen_columns) {
                column_ = 1;
                line_feed();
            }
        }
    }
}

void screen::write_as_terminal(std::string_view bytes, int terminal_columns) {
    int column = column_;
    bool wrap_pending = false;
    for (char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte == '\n') {
            wrap_pending = false;
            line_feed();
        } else if (byte == '\r') {
            wrap_pending = false;
            column = 1;
        } else {
            if (wrap_pending) {
                wrap_pending = false;
                column = 1;
                line_feed();
            }
            if (column <= screen_columns) cells_[index(column, row_)] = cell{byte, attr_};
            if (column >= terminal_columns)
                wrap_pending = true;
            else
                ++column;
        }
    }
    column_ = std::min(column, screen_columns);
}

void screen::put(std::uint8_t byte) {
    cells_[index(column_, row_)] = cell{byte, attr_};
}

void screen::line_feed() {
    if (row_ == screen_rows)
        scroll_up();
    else
        ++row_;
}

void screen::scroll_up() {
    std::copy(cells_.begin() + screen_columns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - screen_columns, cells_.end(), cell{' ', attr_});
}

bool screen::row_is_blank(int row) const {
    for (int column = 1; column <= screen_columns; ++column)
        if (!is_blank(at(column, row).ch)) return false;
    return true;
}

int screen::last_used_row() const {
    for (int row = screen_rows; row >= 1; --row)
        if (!row_is_blank(row)) return row;
    return 0;
}

int screen::first_used_row() const {
    for (int row = 1; row <= screen_rows; ++row)
        if (!row_is_blank(row)) return row;
    return 0;
}

} // namespace quendix
