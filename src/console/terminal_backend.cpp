#include "console/terminal_backend.hpp"

#include "console/cp437.hpp"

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

// Two cells look alike on a terminal when a blank's foreground cannot be seen.
bool looks_alike(const cell& a, const cell& b) {
    if (a.ch != b.ch || a.attr.background() != b.attr.background() ||
        a.attr.default_bg != b.attr.default_bg)
        return false;
    if (is_blank(a.ch)) return true;
    return a.attr == b.attr;
}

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
    for (int column = from; column < to; ++column) {
        const cell& c = model.at(column, row);
        if (c.ch != ' ' || !looks_alike(c, cell{' ', pen_})) return false;
    }
    return true;
}

void terminal_backend::draw_changes(std::string& out, const screen& model) {
    if (!started_ || model.clear_count() != clears_seen_) {
        if (!started_) {
            // Our rows only: a scroll caused by standard error stays inside them.
            out += "\x1b[1;25r";
            started_ = true;
        }
        // The whole terminal in its own colours, then our 80 x 25 in the
        // colour of the cleared screen; erasing fills with the pen's background.
        out += "\x1b[0m\x1b[2J";
        pen_ = terminal_default_attr;
        const text_attr cleared = model.cleared_with();
        set_pen(out, cleared);
        for (int row = 1; row <= screen_rows; ++row) {
            column_ = 0;
            move_to(out, 1, row);
            out += "\x1b[80X";
        }
        shown_ = screen(cleared);
        clears_seen_ = model.clear_count();
    }
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            const cell& wanted = model.at(column, row);
            if (looks_alike(wanted, shown_.at(column, row))) continue;
            if (row == row_ && column > column_ && column - column_ <= short_gap &&
                blanks_in_pen(model, column_, column, row)) {
                // Blanks over the gap are shorter than a cursor move.
                out.append(static_cast<std::size_t>(column - column_), ' ');
                column_ = column;
            }
            move_to(out, column, row);
            set_pen(out, wanted.attr);
            append_cp437_utf8(out, wanted.ch);
            shown_.set(column, row, wanted);
            // At column 80 the terminal's wrap is pending; move explicitly.
            column_ = column < screen_columns ? column + 1 : 0;
        }
    }
}

std::string terminal_backend::update(const screen& model) {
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
    if (prompt_row <= screen_rows) {
        move_to(out, 1, prompt_row);
    } else {
        move_to(out, 1, screen_rows);
        out += '\n';
    }
    return out;
}

void terminal_backend::record_foreign_text(screen& model, std::string_view bytes,
                                           int terminal_columns) {
    shown_.move_cursor(model.cursor_column(), model.cursor_row());
    shown_.set_attribute(model.attribute());
    shown_.write_as_terminal(bytes, terminal_columns);
    model.write_as_terminal(bytes, terminal_columns);
    // Our next output is placed by an explicit move, whatever the terminal did.
    column_ = 0;
    row_ = 0;
}

} // namespace quendix
