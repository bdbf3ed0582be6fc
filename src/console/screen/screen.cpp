#include "console/screen/screen.hpp"

#include <algorithm>
#include <cstring>

namespace quendix {
namespace {

// Where the first line feed or carriage return is among the n bytes, or n.
// Eight bytes at a time: most text holds neither.
std::size_t first_control(const char* bytes, std::size_t n) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        // A byte of lf or cr is zero exactly where the word holds that control.
        const std::uint64_t lf = word ^ (ones * '\n');
        const std::uint64_t cr = word ^ (ones * '\r');
        if ((((lf - ones) & ~lf) | ((cr - ones) & ~cr)) & highs) break;
    }
    while (i < n && bytes[i] != '\n' && bytes[i] != '\r') ++i;
    return i;
}

// The same 16-bit value in n places, several stores an iteration.
void fill_attrs(std::uint16_t* to, std::size_t n, std::uint16_t value) {
#pragma GCC unroll 4
    for (std::size_t i = 0; i < n; ++i) to[i] = value;
}

// A short run of one 16-bit value, four to a store.
void fill_run(std::uint16_t* to, std::size_t n, std::uint16_t value) {
    const std::uint64_t four = 0x0001000100010001u * value;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) std::memcpy(to + i, &four, sizeof four);
    for (; i < n; ++i) to[i] = value;
}

} // namespace

screen::screen(text_attr attr, int rows)
    : rows_(std::clamp(rows, 1, screen_rows)), attr_(attr), cleared_with_(attr) {
    chars_.fill(' ');
    fill_attrs(attrs_.data(), attrs_.size(), pack(attr));
    touched_.fill(untouched);
}

void screen::clear() {
    chars_.fill(' ');
    fill_attrs(attrs_.data(), attrs_.size(), pack(attr_));
    touched_.fill(untouched);
    column_ = 1;
    row_ = 1;
    block_column_ = 0;
    ++clears_;
    cleared_with_ = attr_;
}

void screen::move_cursor(int column, int row) {
    if (column < 1 || column > screen_columns || row < 1 || row > rows_) return;
    column_ = column;
    row_ = row;
    block_column_ = 0;
}

void screen::paint_row(int column, int row, std::string_view chars, const std::uint16_t* colours) {
    if (column < 1 || column > screen_columns || row < 1 || row > rows_) return;
    const std::size_t n =
        std::min(chars.size(), static_cast<std::size_t>(screen_columns - column + 1));
    if (n == 0) return;
    const std::size_t i = index(column, row);
    std::memcpy(chars_.data() + i, chars.data(), n);
    // The current background and its mark; each colour brings the rest.
    // Four cells to a word.
    const std::uint16_t background = pack(with_colour(attr_, 0));
    const std::uint64_t four = 0x0001000100010001u * background;
    std::uint16_t* const to = attrs_.data() + i;
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        std::uint64_t word;
        std::memcpy(&word, colours + k, sizeof word);
        word = (word & (0x0001000100010001u * 0x8Fu)) | four;
        std::memcpy(to + k, &word, sizeof word);
    }
    for (; k < n; ++k) to[k] = static_cast<std::uint16_t>(background | (colours[k] & 0x8Fu));
    touch(row, column, column + static_cast<int>(n) - 1);
}

void screen::start_block_below(int column) {
    column = std::clamp(column, 1, screen_columns);
    int row = last_used_row() + 2;
    // Below the last row the screen moves up, as it would for a line feed.
    for (; row > rows_; --row) scroll_up();
    column_ = column;
    row_ = row;
    block_column_ = column;
}

void screen::write(std::string_view bytes) {
    const std::uint16_t attr = pack(attr_);
    std::size_t at = 0;
    while (at < bytes.size()) {
        const char c = bytes[at];
        if (c == '\n') {
            line_feed();
            ++at;
            continue;
        }
        if (c == '\r') {
            column_ = 1;
            ++at;
            continue;
        }
        // A run of cells up to the next control of the cursor or the row's end.
        const std::size_t room = static_cast<std::size_t>(screen_columns - column_ + 1);
        const std::size_t n = first_control(bytes.data() + at, std::min(room, bytes.size() - at));
        const std::size_t end = at + n;
        const std::size_t i = index(column_, row_);
        std::memcpy(chars_.data() + i, bytes.data() + at, n);
        fill_run(attrs_.data() + i, n, attr);
        if (n != 0) touch(row_, column_, column_ + static_cast<int>(n) - 1);
        column_ += static_cast<int>(n);
        at = end;
        if (column_ > screen_columns) {
            column_ = 1;
            line_feed();
        }
    }
}

void screen::line_feed() {
    if (block_column_ != 0) column_ = block_column_;
    if (row_ == rows_)
        scroll_up();
    else
        ++row_;
}

void screen::scroll_up() {
    const std::size_t last = index(1, rows_);
    std::memmove(chars_.data(), chars_.data() + screen_columns, last);
    std::memmove(attrs_.data(), attrs_.data() + screen_columns, last * sizeof attrs_[0]);
    std::fill_n(chars_.data() + last, screen_columns, ' ');
    fill_attrs(attrs_.data() + last, screen_columns, pack(attr_));
    touched_.fill(span{1, screen_columns});
    for (std::uint32_t& w : writes_) ++w;
}

int screen::row_length(int row) const {
    // Only the columns written since the last clear can hold a character.
    const span s = touched_[static_cast<std::size_t>(row - 1)];
    const char* chars = row_chars(row).data();
    const int start = s.first - 1;
    int end = s.last;
    // Eight cells at a time from the end: a blank (0x20) or a NUL leaves
    // nothing but bit 5 once 0x20 is taken away.
    for (; end - start >= 8; end -= 8) {
        std::uint64_t word;
        std::memcpy(&word, chars + end - 8, sizeof word);
        if (((word ^ 0x2020202020202020u) & 0xDFDFDFDFDFDFDFDFu) != 0) break;
    }
    while (end > start && is_blank(static_cast<std::uint8_t>(chars[end - 1]))) --end;
    return end > start ? end : 0;
}

int screen::last_used_row() const {
    for (int row = rows_; row >= 1; --row)
        if (!row_is_blank(row)) return row;
    return 0;
}

int screen::first_used_row() const {
    for (int row = 1; row <= rows_; ++row)
        if (!row_is_blank(row)) return row;
    return 0;
}

} // namespace quendix
