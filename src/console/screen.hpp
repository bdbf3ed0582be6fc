#pragma once
#include "console/attribute.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace quendix {

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;

struct cell {
    std::uint8_t ch = ' ';
    text_attr attr;
    friend bool operator==(const cell&, const cell&) = default;
};

// The 80 x 25 text screen as a plain value: cells, cursor, current attribute.
// Positions are (column, row), 1-based.
class screen {
  public:
    explicit screen(text_attr attr = {});

    text_attr attribute() const { return attr_; }
    void set_attribute(text_attr attr) { attr_ = attr; }

    // Every cell a blank in the current attribute, cursor at (1, 1).
    void clear();
    // A position outside the screen is ignored.
    void move_cursor(int column, int row);
    // Line feed keeps the column, carriage return goes to column 1, every
    // other byte fills a cell; wraps after column 80, scrolls at row 25.
    void write(std::string_view bytes);
    // Text that reached a terminal of the given width by another way
    // (standard error), with the terminal's own rules: it wraps at its own
    // width, the wrap waits for the next printable byte, and a line feed or
    // carriage return cancels it. Cells beyond column 80 are not ours.
    void write_as_terminal(std::string_view bytes, int terminal_columns);

    const cell& at(int column, int row) const { return cells_[index(column, row)]; }
    void set(int column, int row, cell c) { cells_[index(column, row)] = c; }
    int cursor_column() const { return column_; }
    int cursor_row() const { return row_; }

    // How often the screen was cleared, and in which attribute last: a
    // back end clears its terminal in one sequence instead of cell by cell.
    unsigned clear_count() const { return clears_; }
    text_attr cleared_with() const { return cleared_with_; }

    // The last row holding a non-blank character, 0 when there is none.
    int last_used_row() const;
    int first_used_row() const;

  private:
    static std::size_t index(int column, int row) {
        return static_cast<std::size_t>((row - 1) * screen_columns + (column - 1));
    }
    void put(std::uint8_t byte);
    void line_feed();
    void scroll_up();
    bool row_is_blank(int row) const;

    std::array<cell, screen_columns * screen_rows> cells_{};
    int column_ = 1;
    int row_ = 1;
    text_attr attr_;
    unsigned clears_ = 0;
    text_attr cleared_with_;
};

// A cell shows nothing but its background when it holds a blank or a NUL.
inline bool is_blank(std::uint8_t ch) {
    return ch == ' ' || ch == 0;
}

} // namespace quendix
