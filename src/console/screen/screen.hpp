#pragma once
#include "console/screen/attribute.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace quendix {

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;

// A cell shows nothing but its background when it holds a blank or a NUL.
inline bool is_blank(std::uint8_t ch) {
    return ch == ' ' || ch == 0;
}

struct cell {
    std::uint8_t ch = ' ';
    text_attr attr;
    friend bool operator==(const cell&, const cell&) = default;
};

// The 80 x 25 text screen as a plain value: cells, cursor, current attribute.
// Positions are (column, row), 1-based. A terminal of 24 rows gets a screen
// of 24: a move to row 25 is ignored and text scrolls at row 24.
class screen {
  public:
    explicit screen(text_attr attr = {}, int rows = screen_rows);

    int rows() const { return rows_; }
    text_attr attribute() const { return attr_; }
    void set_attribute(text_attr attr) { attr_ = attr; }

    // Every cell a blank in the current attribute, cursor at (1, 1).
    void clear();
    // A position outside the screen is ignored.
    void move_cursor(int column, int row);
    // Line feed keeps the column, carriage return goes to column 1, every
    // other byte fills a cell; wraps after column 80, scrolls at the last row.
    void write(std::string_view bytes);
    // Fills cells of a row from the column on with the characters, each in
    // its own colour (bits 0-3 and 7) on the current background, as writes
    // of each would; the cursor and the attribute stay. Clipped at the
    // row's end; a position outside the screen is ignored.
    void paint_row(int column, int row, std::string_view chars, const std::uint16_t* colours);
    // Starts a block of text at the column, on the second row below the
    // lowest one holding a character: until the next move or clear, a line
    // feed or a wrap goes on at that column of the next row.
    void start_block_below(int column);

    cell at(int column, int row) const {
        const std::size_t i = index(column, row);
        return cell{chars_[i], unpack(attrs_[i])};
    }
    void set(int column, int row, cell c) {
        const std::size_t i = index(column, row);
        chars_[i] = c.ch;
        attrs_[i] = pack(c.attr);
        touch(row, column, column);
    }
    // The cells of a row from `first` to `last` as the other screen has them.
    void copy_cells(const screen& from, int row, int first, int last) {
        const std::size_t i = index(first, row);
        const std::size_t n = static_cast<std::size_t>(last - first + 1);
        std::copy_n(from.chars_.data() + i, n, chars_.data() + i);
        std::copy_n(from.attrs_.data() + i, n, attrs_.data() + i);
        touch(row, first, last);
    }
    // Whether the cell here looks as the other screen's: the same character
    // and colours, where the foreground of a blank cannot be seen.
    bool looks_as(const screen& other, int column, int row) const {
        return looks_as(other, index(column, row));
    }
    // The first column from `from` to `last` whose cell looks otherwise than
    // the other screen's, last + 1 where there is none.
    int first_unlike(const screen& other, int row, int from, int last) const {
        std::size_t i = index(from, row);
        int column = from;
        for (; column <= last && looks_as(other, i); ++column) ++i;
        return column;
    }
    // From the cell at `from`, which looks otherwise than the other screen's:
    // the end of the run of such cells in its attribute, at most last + 1.
    int end_of_unlike_run(const screen& other, int row, int from, int last) const {
        std::size_t i = index(from, row);
        const std::uint16_t attr = attrs_[i];
        int column = from + 1;
        for (++i; column <= last && attrs_[i] == attr && !looks_as(other, i); ++column) ++i;
        return column;
    }

    // Whether the cells from `from` to `to` - 1 of a row are spaces on the
    // attribute's background (with its mark).
    bool spaces_on_background_of(text_attr attr, int row, int from, int to) const {
        constexpr unsigned background_bits = 0x70u | 0x200u;
        const unsigned background = pack(attr) & background_bits;
        for (std::size_t i = index(from, row), end = index(to, row); i < end; ++i)
            if (chars_[i] != ' ' || (attrs_[i] & background_bits) != background) return false;
        return true;
    }

    // The columns of a row written since the last clear, first > last when
    // none: only there can a cell differ from a blank in cleared_with(). A
    // scroll moves every row, so that afterwards every column counts.
    struct columns {
        int first;
        int last;
    };
    columns touched(int row) const {
        const span s = touched_[static_cast<std::size_t>(row - 1)];
        return {s.first, s.last};
    }
    // How often a row was written or moved: where a back end saw the same
    // count at its last burst, the row is as it drew it then.
    std::uint32_t writes_to(int row) const { return writes_[static_cast<std::size_t>(row - 1)]; }
    // The 80 characters of a row.
    std::string_view row_chars(int row) const {
        return {reinterpret_cast<const char*>(chars_.data()) + index(1, row), screen_columns};
    }
    int cursor_column() const { return column_; }
    int cursor_row() const { return row_; }

    // How often the screen was cleared, and in which attribute last: a
    // back end clears its terminal in one sequence instead of cell by cell.
    unsigned clear_count() const { return clears_; }
    text_attr cleared_with() const { return cleared_with_; }

    // The columns of a row up to its last non-blank character, 0 when it is blank.
    int row_length(int row) const;
    // The last row holding a non-blank character, 0 when there is none.
    int last_used_row() const;
    int first_used_row() const;

  private:
    // An attribute and its two marks in one number, so that rows of them are
    // filled and compared as plain integers.
    static std::uint16_t pack(text_attr a) {
        return static_cast<std::uint16_t>(a.bits | (a.default_fg ? 0x100u : 0u) |
                                          (a.default_bg ? 0x200u : 0u));
    }
    // What a blank does not show: its foreground, blink and the foreground's default mark.
    static constexpr unsigned foreground_bits = 0x8Fu | 0x100u;
    static text_attr unpack(std::uint16_t v) {
        return text_attr{static_cast<std::uint8_t>(v & 0xFFu), (v & 0x100u) != 0,
                         (v & 0x200u) != 0};
    }
    bool looks_as(const screen& other, std::size_t i) const {
        if (chars_[i] != other.chars_[i]) return false;
        const unsigned differing = attrs_[i] ^ other.attrs_[i];
        return differing == 0 || (is_blank(chars_[i]) && (differing & ~foreground_bits) == 0);
    }
    static std::size_t index(int column, int row) {
        return static_cast<std::size_t>((row - 1) * screen_columns + (column - 1));
    }
    struct span {
        std::uint8_t first;
        std::uint8_t last;
    };
    static constexpr span untouched{screen_columns + 1, 0};
    void touch(int row, int first, int last) {
        span& s = touched_[static_cast<std::size_t>(row - 1)];
        s.first = std::min(s.first, static_cast<std::uint8_t>(first));
        s.last = std::max(s.last, static_cast<std::uint8_t>(last));
        ++writes_[static_cast<std::size_t>(row - 1)];
    }
    void line_feed();
    void scroll_up();
    bool row_is_blank(int row) const { return row_length(row) == 0; }

    std::array<std::uint8_t, screen_columns * screen_rows> chars_;
    std::array<std::uint16_t, screen_columns * screen_rows> attrs_;
    std::array<span, screen_rows> touched_;
    std::array<std::uint32_t, screen_rows> writes_{};
    int rows_;
    int column_ = 1;
    int row_ = 1;
    int block_column_ = 0; // 0 outside a block
    text_attr attr_;
    unsigned clears_ = 0;
    text_attr cleared_with_;
};

} // namespace quendix
