/*
 * Lays out the screen a run should leave as a list of coloured texts and compares it with what a
 * terminal emulator holds. A run's own texts go on top of the banner; shows() spreads the list
 * over a grid the size of the terminal and stops at the first cell that differs.
 * expect_left_usable() covers what no cell reveals, such as the pen and the cursor.
 * windows_build() switches the expectations that differ there: default colours, the system's error
 * texts, cursor hiding and the pen.
 */
#include "terminal/expected_cells.hpp"

#include "support/command_under_test.hpp"
#include "support/utf8.hpp"

#include <sstream>

namespace quendix::testing {
namespace {

// Wine's console draws its light grey on black, the colours a console
// starts in, in the terminal's own colours.
bool same_colour(const shown_colour& got, const shown_colour& want, int console_default) {
    if (got == want) return true;
    // The allowance goes one way: the terminal's default may stand in for the wanted console
    // default, but an indexed colour never passes where the terminal's default is wanted.
    return windows_build() && got == shown_colour{} &&
           want == shown_colour{shown_colour::indexed, console_default};
}

// Left as constructed, a cell is a blank in the terminal's own colours.
struct expected_cell {
    char32_t ch = U' ';
    shown_colour fg;
    shown_colour bg;
};

std::string describe_char(char32_t c) {
    std::ostringstream s;
    // A control character prints as '?', so that it cannot break up the failure message; its code
    // still tells which it was.
    s << "U+" << std::hex << std::uppercase << static_cast<unsigned>(c) << " '"
      << (c < 0x20 ? std::string("?") : utf8(c)) << "'";
    return s.str();
}

} // namespace

std::vector<text_item> banner() {
    // With its two corners the rule is 40 cells wide, columns 20 to 59, which is why the
    // right-hand side stands at 59.
    const std::u32string rule(38, U'═');
    std::vector<text_item> items = {{20, 5, U"╔" + rule + U"╗", light_blue}};
    for (int row = 6; row <= 9; ++row) {
        items.push_back({20, row, U"║", light_blue});
        items.push_back({59, row, U"║", light_blue});
    }
    items.push_back({20, 10, U"╚" + rule + U"╝", light_blue});
    items.push_back({30, 6, U"Quendix", yellow});
    items.push_back({34, 7, U"version 1.1", cyan});
    items.push_back({31, 8, U"by the Quendix developers", white});
    items.push_back({25, 9, U"Quendix Home BBS  555-0142", light_green});
    return items;
}

std::vector<text_item> with_banner(const std::vector<text_item>& texts) {
    // The banner comes first, so a text that overlaps it wins.
    std::vector<text_item> items = banner();
    items.insert(items.end(), texts.begin(), texts.end());
    return items;
}

// Values start where their labels end: "Old Security Level: " is 20 characters from column 20, so
// its value is at 40.
const std::vector<text_item> typical_run_texts = {
    {20, 12, U"Old Security Level: ", light_cyan},
    {40, 12, U"V-USER", white},
    {20, 13, U"New Security Level: ", light_cyan},
    {40, 13, U"V-SYSOP", white},
    {20, 14, U"Old Time Left: ", light_cyan},
    {35, 14, U"30", white},
    {20, 15, U"New Time Left: ", light_cyan},
    {35, 15, U"45", white},
    {35, 20, U"All Done!", light_cyan},
};

std::u32string directory_error() {
    return windows_build() ? U"Access denied." : U"Is a directory";
}

std::u32string backup_directory_error() {
    return windows_build() ? U"Access denied." : U"Is a directory";
}

std::string without_wine_cursor_hiding(std::string bytes) {
    if (!windows_build()) return bytes;
    // Each erase shortens the string and the search restarts from the front, so a sequence formed
    // by joining the two sides of a cut goes too.
    for (const std::string seq : {"\x1b[?25l", "\x1b[?25h"})
        for (auto at = bytes.find(seq); at != std::string::npos; at = bytes.find(seq))
            bytes.erase(at, seq.size());
    return bytes;
}

::testing::AssertionResult shows(const vterm_screen& term, const std::vector<text_item>& items,
                                 int prompt_row, int scrolled) {
    const shown_colour terminal_default{};
    const shown_colour on_black{shown_colour::indexed, black};
    std::vector<expected_cell> want(static_cast<std::size_t>(term.columns() * term.rows()));
    auto cell = [&](int column, int row) -> expected_cell& {
        // Columns and rows count from 1: on 80 columns, (1, 2) is index 80.
        return want[static_cast<std::size_t>((row - 1) * term.columns() + column - 1)];
    };
    for (int row = 1; row <= term.rows(); ++row) {
        // The prompt's row is compared in our screen's rows, before scrolling: with prompt_row 22
        // and scrolled 2, the black area ends at terminal row 19.
        const int our_row = row + scrolled;
        for (int column = 1; column <= term.columns(); ++column)
            cell(column, row).bg =
                column <= 80 && our_row >= 1 && our_row < prompt_row ? on_black : terminal_default;
    }
    for (const auto& item : items) {
        const int row = item.row - scrolled;
        // Items that scrolled off the top are not expected anywhere.
        if (row < 1 || row > term.rows()) continue;
        for (std::size_t i = 0; i < item.text.size(); ++i)
            cell(item.column + static_cast<int>(i),
                 row) = {item.text[i], {shown_colour::indexed, item.colour}, on_black};
    }

    for (int row = 1; row <= term.rows(); ++row) {
        for (int column = 1; column <= term.columns(); ++column) {
            const expected_cell& w = cell(column, row);
            const shown_cell got = term.at(column, row);
            const bool blank = w.ch == U' ';
            // A blank shows only its background.
            const bool same = got.ch == w.ch && same_colour(got.bg, w.bg, black) &&
                              (blank || (same_colour(got.fg, w.fg, light_grey) && !got.blink));
            if (same) continue;
            std::string wanted_row;
            // Trailing blanks are cut below, so an empty row is reported as "".
            for (int c = 1; c <= term.columns(); ++c) wanted_row += utf8(cell(c, row).ch);
            while (!wanted_row.empty() && wanted_row.back() == ' ') wanted_row.pop_back();
            return ::testing::AssertionFailure()
                   << "first difference at (" << column << ", " << row << "):\n  expected "
                   << describe_char(w.ch) << (blank ? "" : " fg " + describe(w.fg)) << " bg "
                   << describe(w.bg) << "\n  shown    " << describe_char(got.ch) << " fg "
                   << describe(got.fg) << " bg " << describe(got.bg)
                   << (got.blink ? " blinking" : "") << "\n  row expected: \"" << wanted_row
                   << "\"\n  row shown:    \"" << term.row_text(row) << "\"";
        }
    }
    return ::testing::AssertionSuccess();
}

void expect_left_usable(const vterm_screen& term, int prompt_row) {
    // Wine sets the terminal's pen only as it draws cells, at times of its
    // own, so the console's attribute at the end does not show there.
    if (!windows_build()) {
        EXPECT_EQ(term.pen_foreground(), shown_colour{}) << describe(term.pen_foreground());
        EXPECT_EQ(term.pen_background(), shown_colour{}) << describe(term.pen_background());
        EXPECT_FALSE(term.pen_blink());
    }
    EXPECT_TRUE(term.cursor_visible());
    EXPECT_EQ(term.cursor_column(), 1);
    EXPECT_EQ(term.cursor_row(), prompt_row);
    // The message is evaluated only when the check fails, so the title is dereferenced only when
    // there is one.
    EXPECT_FALSE(term.title().has_value()) << "title set to " << *term.title();
    EXPECT_EQ(term.bells(), 0);
}

} // namespace quendix::testing
