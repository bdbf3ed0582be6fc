#include "console/backends/terminal_backend.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace quendix {
namespace {

// DOS numbers its colours blue-green-red, ANSI red-green-blue.
constexpr std::array<int, 8> ansi_of_dos = {0, 4, 2, 6, 1, 5, 3, 7};

// A number of more than two digits, or below 0: never in a typical burst,
// and kept out of the short steps that may need it.
char* put_long_number(char* p, int n) {
    return std::to_chars(p, p + 11, n).ptr;
}

} // namespace

// The bytes of a burst, gathered on the stack and appended to the burst's
// string in few pieces. Each step first asks for the room it needs.
class terminal_backend::piece {
  public:
    explicit piece(std::string& out) : out_(out) {}
    piece(const piece&) = delete;
    piece& operator=(const piece&) = delete;
    ~piece() { flush(); }

    void room(std::size_t n) {
        if (size_ + n > sizeof text_) flush();
    }
    void add(char c) { text_[size_++] = c; }
    void add(std::string_view s) {
        std::memcpy(text_ + size_, s.data(), s.size());
        size_ += s.size();
    }
    void add(std::size_t n, char c) {
        if (n > sizeof text_ - size_) {
            flush();
            out_.append(n, c);
            return;
        }
        std::memset(text_ + size_, c, n);
        size_ += n;
    }
    void add_number(int n) { size_ = static_cast<std::size_t>(put_number(end(), n) - text_); }
    // Where the next byte goes, for a step that writes through a pointer of
    // its own (its bytes then need not be counted one by one), and the end
    // of what it wrote.
    char* end() { return text_ + size_; }
    void end_at(char* p) { size_ = static_cast<std::size_t>(p - text_); }
    // Rows and columns are nearly always below 100: their digits come in
    // pairs from a table. At most 11 bytes.
    static char* put_number(char* p, int n) {
        if (n >= 0 && n < 10) {
            *p = static_cast<char>('0' + n);
            return p + 1;
        }
        if (n >= 10 && n < 100) {
            std::memcpy(p, pairs.data() + 2 * n, 2);
            return p + 2;
        }
        return put_long_number(p, n);
    }
    // Needs room for three bytes a glyph and one more.
    void add_glyphs(const glyph_encoder& glyphs, std::string_view cp437) {
        size_ = static_cast<std::size_t>(glyphs.put(cp437, text_ + size_) - text_);
    }
    void flush() {
        out_.append(text_, size_);
        size_ = 0;
    }

  private:
    static constexpr std::string_view pairs =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    std::string& out_;
    char text_[2048];
    std::size_t size_ = 0;
};

namespace {

// Room for a typical burst from the start, so that it grows seldom.
constexpr std::size_t burst_capacity = 4096;

// Gaps up to this many cells are filled with blanks instead of a cursor move.
constexpr int short_gap = 5;

// Down a row, the column kept; at the bottom row the screen scrolls. Unlike a
// line feed, the terminal's output settings never add to it.
constexpr std::string_view index_down = "\033D";

// The erase of row 1's 80 cells from its first column, then for each
// further row an index (ESC D) and the same erase: made by the compiler,
// sent in one copy. The erase leaves the cursor at column 1, where the index
// keeps it; no region is set, and no index leaves the last row.
class row_erases {
  public:
    constexpr row_erases() {
        std::size_t at = 0;
        for (const char c : std::string_view("\x1b[1;1H")) text_[at++] = c;
        for (int row = 1; row <= screen_rows; ++row) {
            if (row > 1)
                for (const char c : index_down) text_[at++] = c;
            for (const char c : std::string_view("\x1b[80X")) text_[at++] = c;
            end_[row - 1] = at;
        }
    }
    // Those of rows 1 to `rows`; without the first move where the cursor is
    // at the first row's start already.
    std::string_view up_to(int rows, bool at_first_row) const {
        const std::size_t from = at_first_row ? std::string_view("\x1b[1;1H").size() : 0;
        return {text_ + from, end_[static_cast<std::size_t>(rows - 1)] - from};
    }
    static constexpr std::size_t most = 6 + 7 * screen_rows;

  private:
    char text_[most]{};
    std::size_t end_[screen_rows]{};
};

constexpr row_erases erases_of_rows;

// An index (ESC D) for each row of the screen, in one piece.
constexpr std::size_t indexes_size = index_down.size() * screen_rows;
constexpr std::array<char, indexes_size> indexes_of_rows = [] {
    std::array<char, indexes_size> text{};
    for (std::size_t at = 0; at < text.size(); ++at) text[at] = index_down[at % index_down.size()];
    return text;
}();

} // namespace

void terminal_backend::change_pen(piece& s, text_attr attr) {
    // Every colour is two digits: 30-37 or 90-97 and 40-47, 39 and 49 the
    // terminal's own. Only what differs from the pen in force goes out; a
    // blink that stops starts the pen afresh.
    s.room(16);
    char* p = s.end();
    *p++ = '\x1b';
    *p++ = '[';
    const bool afresh = pen_.blink() && !attr.blink();
    if (afresh) {
        *p++ = '0';
        *p++ = ';';
    }
    const bool foreground = afresh || attr.default_fg != pen_.default_fg ||
                            (!attr.default_fg && attr.foreground() != pen_.foreground());
    const bool background = afresh || attr.default_bg != pen_.default_bg ||
                            (!attr.default_bg && attr.background() != pen_.background());
    if (foreground) {
        if (attr.default_fg) {
            *p++ = '3';
            *p++ = '9';
        } else {
            *p++ = attr.foreground() >= 8 ? '9' : '3';
            *p++ = static_cast<char>('0' + ansi_of_dos[attr.foreground() & 7]);
        }
        *p++ = ';';
    }
    if (background) {
        *p++ = '4';
        *p++ = attr.default_bg ? '9' : static_cast<char>('0' + ansi_of_dos[attr.background()]);
        *p++ = ';';
    }
    if (attr.blink() && !pen_.blink()) {
        *p++ = '5';
        *p++ = ';';
    }
    pen_ = attr;
    // Nothing that shows differs (the colour of a default, say): no sequence.
    if (p == s.end() + 2) return;
    // The last separator ends the sequence.
    p[-1] = 'm';
    s.end_at(p);
}

void terminal_backend::move_cursor(piece& s, int column, int row) {
    s.room(32);
    char* p = s.end();
    *p++ = '\x1b';
    *p++ = '[';
    p = piece::put_number(p, row);
    *p++ = ';';
    p = piece::put_number(p, column);
    *p++ = 'H';
    s.end_at(p);
    column_ = column;
    row_ = row;
}

void terminal_backend::start(piece& out) {
    // Indexes at the bottom row, with no scroll region, move everything the
    // terminal shows into its scrollback, as line feeds would for any output.
    // No region is set afterwards either: a run stopped or killed between
    // two bursts must leave the whole terminal to the shell.
    out.room(32);
    out.add("\x1b[0m\x1b[r\x1b[");
    out.add_number(terminal_rows_);
    out.add(";1H");
    const std::string_view indexes(indexes_of_rows.data(), indexes_of_rows.size());
    for (int left = terminal_rows_; left > 0; left -= screen_rows) {
        const std::size_t n =
            index_down.size() * static_cast<std::size_t>(std::min(left, screen_rows));
        out.room(n);
        out.add(indexes.substr(0, n));
    }
    pen_ = terminal_default_attr;
    column_ = 1;
    row_ = terminal_rows_;
}

inline void terminal_backend::put_glyphs(piece& out, std::string_view cp437) {
    if (glyphs_.frame() != frame_glyphs::line_drawing) {
        out.room(3 * cp437.size() + 1);
        out.add_glyphs(glyphs_, cp437);
        return;
    }
    put_glyphs_switching_sets(out, cp437);
}

void terminal_backend::draw_changes(piece& out, const screen& model) {
    const bool first = !shown_.started() && !lost_;
    if (lost_) {
        // Whatever the terminal shows now is not ours: every cell again,
        // from a pen and a cursor of our own, and without the scroll region
        // whatever ran meanwhile may have left, in which the rows' indexes
        // would scroll. Resetting the region homes the cursor.
        out.room(7);
        out.add("\x1b[0m\x1b[r");
        pen_ = terminal_default_attr;
        column_ = 1;
        row_ = 1;
        lost_ = false;
    }
    if (shown_.take_clear(model)) {
        if (first) start(out);
        // Our cells in the colour of the cleared screen, each row in one
        // erase, which fills with the pen's background; the rest stays the
        // terminal's. Where erases take the terminal's own colours, blanks.
        set_pen(out, model.cleared_with());
        if (erases_in_colour_) {
            out.room(row_erases::most);
            out.add(erases_of_rows.up_to(model.rows(), column_ == 1 && row_ == 1));
            column_ = 1;
            row_ = model.rows();
        } else {
            for (int row = 1; row <= model.rows(); ++row) {
                move_to(out, 1, row);
                out.add(screen_columns, ' ');
                column_ = 0; // the wrap is pending
            }
        }
    }
    for (int row = 1; row <= model.rows(); ++row) {
        const screen::columns span = shown_.take_row(model, row);
        if (span.first > span.last) continue;
        int column = shown_.first_difference(model, row, span.first, span.last);
        bool drawn = false;
        while (column <= span.last) {
            // A run of changed cells in one pen goes out after one move.
            const text_attr pen = model.at(column, row).attr;
            const int end = shown_.end_of_differing_run(model, row, column, span.last);
            if (row == row_ && column_ != 0 && column > column_ && column - column_ <= short_gap &&
                model.spaces_on_background_of(pen_, row, column_, column)) {
                // Blanks over the gap are shorter than a cursor move.
                out.room(short_gap);
                out.add(static_cast<std::size_t>(column - column_), ' ');
                column_ = column;
            }
            move_to(out, column, row);
            set_pen(out, pen);
            put_glyphs(out, model.row_chars(row).substr(static_cast<std::size_t>(column - 1),
                                                        static_cast<std::size_t>(end - column)));
            // At column 80 the terminal's wrap is pending; move explicitly.
            column_ = end <= screen_columns ? end : 0;
            column = shown_.first_difference(model, row, end, span.last);
            drawn = true;
        }
        // The row's cells as the model has them, in one copy: those not sent
        // looked alike already.
        if (drawn) shown_.mark(model, row, span.first, span.last);
    }
    end_line_drawing(out);
}

// Into the line-drawing set for the box glyphs, out of it for the others.
void terminal_backend::put_glyphs_switching_sets(piece& out, std::string_view cp437) {
    for (std::size_t i = 0; i < cp437.size(); ++i) {
        const auto ch = static_cast<std::uint8_t>(cp437[i]);
        // A blank is a blank in either set.
        const bool lines = glyphs_.line_drawing(ch);
        out.room(3 + 4);
        if (lines != line_drawing_ && !is_blank(ch)) {
            out.add(lines ? "\x1b(0" : "\x1b(B");
            line_drawing_ = lines;
        }
        out.add_glyphs(glyphs_, cp437.substr(i, 1));
    }
}

// No burst leaves the terminal in the line-drawing set: the shell's letters
// would come out as lines.
void terminal_backend::end_line_drawing(piece& out) {
    if (!line_drawing_) return;
    out.room(3);
    out.add("\x1b(B");
    line_drawing_ = false;
}

void terminal_backend::reset_pen(piece& out) {
    if (pen_ == terminal_default_attr) return;
    out.room(4);
    out.add("\x1b[0m");
    pen_ = terminal_default_attr;
}

std::string terminal_backend::catch_up(const screen& model) {
    std::string bytes;
    bytes.reserve(burst_capacity);
    piece out(bytes);
    draw_changes(out, model);
    move_to(out, model.cursor_column(), model.cursor_row());
    reset_pen(out);
    out.flush();
    return bytes;
}

std::string terminal_backend::other_text(const screen& model, std::string_view text,
                                         bool line_feed) {
    std::string bytes;
    {
        piece out(bytes);
        set_pen(out, model.attribute());
        out.flush();
    }
    bytes += text;
    // Before the pen goes back: a scroll fills the new row in the screen's colours.
    if (line_feed) bytes += '\n';
    piece out(bytes);
    reset_pen(out);
    out.flush();
    return bytes;
}

void terminal_backend::forget_shown() {
    shown_ = shown_cells();
    lost_ = true;
}

std::string terminal_backend::finish(const screen& model) {
    std::string bytes;
    bytes.reserve(burst_capacity);
    piece out(bytes);
    draw_changes(out, model);
    out.room(8);
    out.add("\x1b[0m\x1b[r");
    pen_ = terminal_default_attr;
    // Resetting the scroll region homes the cursor.
    column_ = 1;
    row_ = 1;
    const int prompt = prompt_row(model);
    if (prompt <= terminal_rows_) {
        move_to(out, 1, prompt);
    } else {
        move_to(out, 1, terminal_rows_);
        out.room(1);
        out.add('\n');
    }
    // From the prompt down the terminal's own colours, whatever its theme.
    out.room(3);
    out.add("\x1b[J");
    out.flush();
    return bytes;
}

namespace {

// The last row holding a non-blank character. A row the model has not
// written since its clear is blank: only the columns it wrote are looked at.
int last_drawn_row(const screen& model) {
    constexpr std::string_view blanks(" \0", 2);
    for (int row = model.rows(); row >= 1; --row) {
        const screen::columns span = model.touched(row);
        if (span.first > span.last) continue;
        const std::string_view written =
            model.row_chars(row).substr(static_cast<std::size_t>(span.first - 1),
                                        static_cast<std::size_t>(span.last - span.first + 1));
        if (written.find_first_not_of(blanks) != std::string_view::npos) return row;
    }
    return 0;
}

} // namespace

// Below everything drawn, and not above the cursor; past the terminal's last
// row, that row once it has scrolled.
int terminal_backend::prompt_row(const screen& model) const {
    return std::max(last_drawn_row(model) + 1, model.cursor_row());
}

std::size_t terminal_backend::interrupted_ending(const screen& model, char* out) const {
    if (!shown_.started()) return 0;
    // ESC ( B and ESC [ 0 m first: a sequence cut short ends at the ESC.
    constexpr std::string_view reset = "\x1b(B\x1b[0m\x1b[r\x1b[";
    char* p = std::copy(reset.begin(), reset.end(), out);
    const int prompt = prompt_row(model);
    p = piece::put_number(p, std::min(prompt, terminal_rows_));
    *p++ = ';';
    *p++ = '1';
    *p++ = 'H';
    if (prompt > terminal_rows_) *p++ = '\n';
    *p++ = '\x1b';
    *p++ = '[';
    *p++ = 'J';
    return static_cast<std::size_t>(p - out);
}

void terminal_backend::take_other_text(screen& model, std::string_view text, bool line_feed) {
    shown_.take_other_text(model, text);
    // The model goes on at the next row, as the text's block does. Below our
    // last row a taller terminal has rows of its own, and scrolls nothing.
    if (line_feed && (model.cursor_row() < model.rows() || model.rows() == terminal_rows_))
        shown_.take_other_line_feed(model, erases_in_colour_);
    else
        model.write("\n");
    // Our next output is placed by an explicit move, whatever the terminal did.
    column_ = 0;
    row_ = 0;
}

std::size_t terminal_backend::room_for_other_text(const screen& model) const {
    return static_cast<std::size_t>(screen_columns - model.cursor_column());
}

} // namespace quendix
