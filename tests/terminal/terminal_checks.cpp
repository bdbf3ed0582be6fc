/*
 * Compares what the emulated terminal holds after a run with the screen that was expected, and
 * reports differences as test failures. One check takes the raw bytes and demands plain text; the
 * others read the emulator's cells, pen, cursor, title and bell count. The cell check works out
 * the wanted content of each position, inside or outside our screen, and stops at the first cell
 * that differs. On a Windows build the comparisons allow for the way Wine draws.
 */
#include "terminal/terminal_checks.hpp"

#include "support/command_under_test.hpp"
#include "support/utf8.hpp"

#include <sstream>

namespace quendix::testing {
namespace {

constexpr int palette_black = 0;
constexpr int palette_light_grey = 7;

// Wine's console draws its light grey on black, the colours a console
// starts in, in the terminal's own colours.
bool same_colour(const shown_colour& got, const shown_colour& want, int console_default) {
    // The allowance goes one way and for one colour: with `console_default` 7, a cell in the
    // terminal's own colour passes where index 7 is wanted, but not where index 4 is.
    if (got == want) return true;
    return windows_build() && got == shown_colour{} &&
           want == shown_colour{shown_colour::indexed, console_default};
}

// Left as constructed, this is a blank in the terminal's own colours, the state wanted outside our
// screen.
struct expected_cell {
    char32_t ch = U' ';
    shown_colour fg;
    shown_colour bg;
    bool colour_stated = false;
};

// For failure messages: `A` gives U+41 'A', while a control such as escape gives U+1B '?', so that
// it is not sent raw to the test log.
std::string describe_char(char32_t c) {
    std::ostringstream s;
    s << "U+" << std::hex << std::uppercase << static_cast<unsigned>(c) << " '"
      << (c < 0x20 ? std::string("?") : utf8(c)) << "'";
    return s.str();
}

} // namespace

std::string without_wine_cursor_hiding(std::string bytes) {
    if (!windows_build()) return bytes;
    for (const std::string seq : {"\x1b[?25l", "\x1b[?25h"})
        for (auto at = bytes.find(seq); at != std::string::npos; at = bytes.find(seq))
            bytes.erase(at, seq.size());
    return bytes;
}

void expect_plain_text(const std::string& bytes, const expected_screen& screen) {
    std::string text = without_wine_cursor_hiding(bytes);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    std::erase(text, '\r');
    EXPECT_EQ(text, screen.plain());
}

::testing::AssertionResult shows(const vterm_screen& term, const expected_screen& screen,
                                 int prompt_row, int scrolled) {
    const shown_colour on_black{shown_colour::indexed, palette_black};
    const auto wanted = [&](int column, int row) {
        // `prompt_row` counts in our screen's rows, before scrolling. With `scrolled` 2 and
        // `prompt_row` 10, terminal row 1 is compared with our row 3, and from terminal row 8 down
        // the cells must be untouched.
        const int our_row = row + scrolled;
        expected_cell w;
        if (column > 80 || our_row < 1 || our_row >= prompt_row) return w;
        const expected_screen::cell& c = screen.at(column, our_row);
        w.ch = c.ch;
        w.bg = on_black;
        if (c.fg) w.fg = dos_colour_on_terminal(static_cast<int>(*c.fg));
        w.colour_stated = c.fg.has_value();
        return w;
    };
    for (int row = 1; row <= term.rows(); ++row) {
        for (int column = 1; column <= term.columns(); ++column) {
            const expected_cell w = wanted(column, row);
            const shown_cell got = term.at(column, row);
            const bool blank = w.ch == U' ';
            // Without this, a text with no stated colour would be compared against the terminal's
            // default foreground.
            if (!blank && !w.colour_stated)
                return ::testing::AssertionFailure() << "the expected screen states no colour at ("
                                                     << column << ", " << row << ")";
            // A blank shows only its background.
            const bool same =
                got.ch == w.ch && same_colour(got.bg, w.bg, palette_black) &&
                (blank || (same_colour(got.fg, w.fg, palette_light_grey) && !got.blink));
            if (same) continue;
            std::string wanted_row;
            for (int c = 1; c <= term.columns(); ++c) wanted_row += utf8(wanted(c, row).ch);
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

// Here `prompt_row` is the terminal's own row, compared directly with the cursor, so any scrolling
// must already be subtracted.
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
