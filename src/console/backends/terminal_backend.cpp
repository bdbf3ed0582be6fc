#include "console/backends/terminal_backend.hpp"

#include <algorithm>
#include <array>

namespace quendix {
namespace {

// DOS numbers its colours blue-green-red, ANSI red-green-blue.
constexpr std::array<int, 8> ansi_of_dos = {0, 4, 2, 6, 1, 5, 3, 7};

void append_number(std::string& out, int n) {
    out += std::to_string(n);
}

// Gaps up to this many cells are filled with blanks instead of a cursor move.
constexpr int short_gap = 5;

} // namespace

void terminal_backend::set_pen(std::string& out, text_attr attr) {
    if (attr == pen_) return;
    out += "\x1b[0;";
    if (attr.default_fg)
        out += "39";
    else
        append_number(out, (attr.foreground() >= 8 ? 90 : 30) + ansi_of_dos[attr.foreground() & 7]);
    out += ';';
    append_number(out, attr.default_bg ? 49 : 40 + ansi_of_dos[attr.background()]);
    if (attr.blink()) out += ";5";
    out += 'm';
    pen_ = attr;
}

void terminal_backend::move_to(std::string& out, int column, int row) {
    if (column == column_ && row == row_) return;
    out += "\x1b[";
    append_number(out, row);
    out += ';';
    append_number(out, column);
    out += 'H';
    column_ = column;
    row_ = row;
}

bool terminal_backend::blanks_in_pen(const screen& model, int from, int to, int row) const {
    const text_attr pen = pen_;
    for (int column = from; column < to; ++column) {
        const cell c = model.at(column, row);
        if (c.ch != ' ' || c.attr.background() != pen.background() ||
            c.attr.default_bg != pen.default_bg)
            return false;
    }
    return true;
}

void terminal_backend::start(std::string& out, const screen& model) {
    // Line feeds at the bottom row, with no scroll region, move everything
    // the terminal shows into its scrollback, as it would for any output.
    out += "\x1b[0m\x1b[r\x1b[";
    append_number(out, terminal_rows_);
    out += ";1H";
    out.append(static_cast<std::size_t>(terminal_rows_), '\n');
    pen_ = terminal_default_attr;
    // Our rows only: a scroll caused by standard error stays inside them.
    out += "\x1b[1;";
    append_number(out, model.rows());
    out += 'r';
    column_ = 1; // setting the region homes the cursor
    row_ = 1;
}

void terminal_backend::draw_changes(std::string& out, const screen& model) {
    const bool first = !shown_.started();
    if (shown_.take_clear(model)) {
        if (first) start(out, model);
        // Our cells in the colour of the cleared screen, each row in one
        // erase, which fills with the pen's background; the rest stays the
        // terminal's. Where erases take the terminal's own colours, blanks.
        set_pen(out, model.cleared_with());
        for (int row = 1; row <= model.rows(); ++row) {
            move_to(out, 1, row);
            if (erases_in_colour_) {
                out += "\x1b[80X";
            } else {
                out.append(screen_columns, ' ');
                column_ = 0; // the wrap is pending
            }
        }
    }
    for (int row = 1; row <= model.rows(); ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            if (!shown_.differs(model, column, row)) continue;
            const cell wanted = model.at(column, row);
            if (row == row_ && column > column_ && column - column_ <= short_gap &&
                blanks_in_pen(model, column_, column, row)) {
                // Blanks over the gap are shorter than a cursor move.
                out.append(static_cast<std::size_t>(column - column_), ' ');
                column_ = column;
            }
            move_to(out, column, row);
            set_pen(out, wanted.attr);
            put_glyph(out, wanted.ch);
            shown_.mark(column, row, wanted);
            // At column 80 the terminal's wrap is pending; move explicitly.
            column_ = column < screen_columns ? column + 1 : 0;
        }
    }
    end_line_drawing(out);
}

void terminal_backend::put_glyph(std::string& out, std::uint8_t ch) {
    // A blank is a blank in either set.
    const bool lines = glyphs_.line_drawing(ch);
    if (lines != line_drawing_ && !is_blank(ch)) {
        out += lines ? "\x1b(0" : "\x1b(B";
        line_drawing_ = lines;
    }
    glyphs_.append(out, ch);
}

// No burst leaves the terminal in the line-drawing set: the shell's letters
// would come out as lines.
void terminal_backend::end_line_drawing(std::string& out) {
    if (!line_drawing_) return;
    out += "\x1b(B";
    line_drawing_ = false;
}

std::string terminal_backend::catch_up(const screen& model) {
    std::string out;
    draw_changes(out, model);
    move_to(out, model.cursor_column(), model.cursor_row());
    set_pen(out, model.attribute());
    return out;
}

std::string terminal_backend::finish(const screen& model) {
    std::string out;
    draw_changes(out, model);
    out += "\x1b[0m\x1b[r";
    pen_ = terminal_default_attr;
    // Resetting the scroll region homes the cursor.
    column_ = 1;
    row_ = 1;
    const int prompt_row = std::max(model.last_used_row() + 1, model.cursor_row());
    if (prompt_row <= terminal_rows_) {
        move_to(out, 1, prompt_row);
    } else {
        move_to(out, 1, terminal_rows_);
        out += '\n';
    }
    // From the prompt down the terminal's own colours, whatever its theme.
    out += "\x1b[J";
    return out;
}

void terminal_backend::take_other_text(screen& model, std::string_view text, bool line_feed) {
    shown_.take_other_text(model, text);
    // The model goes on at the next row, as the text's block does.
    if (line_feed)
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
