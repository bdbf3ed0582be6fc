// The program's real output in a real terminal emulator, cell by cell.
#include "support/command_under_test.hpp"
#include "support/expected_screen.hpp"
#include "support/scratch_dir.hpp"
#include "support/screen_cases.hpp"
#include "support/utf8.hpp"
#include "terminal/pty_run.hpp"
#include "terminal/vterm_screen.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace quendix::testing;

// The palette index a DOS colour shows as: DOS numbers its colours
// blue-green-red, the terminal red-green-blue; the bright ones are 8 up.
shown_colour on_terminal(colour c) {
    constexpr std::array<int, 8> ansi_of_dos = {0, 4, 2, 6, 1, 5, 3, 7};
    const int dos = static_cast<int>(c);
    return {shown_colour::indexed, ansi_of_dos[dos & 7] + (dos >= 8 ? 8 : 0)};
}

constexpr int palette_black = 0;
constexpr int palette_light_grey = 7;

// Wine hides the cursor while it draws, which the Windows build cannot help.
std::string without_wine_cursor_hiding(std::string bytes) {
    if (!windows_build()) return bytes;
    for (const std::string seq : {"\x1b[?25l", "\x1b[?25h"})
        for (auto at = bytes.find(seq); at != std::string::npos; at = bytes.find(seq))
            bytes.erase(at, seq.size());
    return bytes;
}

// Wine's console draws its light grey on black, the colours a console
// starts in, in the terminal's own colours.
bool same_colour(const shown_colour& got, const shown_colour& want, int console_default) {
    if (got == want) return true;
    return windows_build() && got == shown_colour{} &&
           want == shown_colour{shown_colour::indexed, console_default};
}

struct expected_cell {
    char32_t ch = U' ';
    shown_colour fg;
    shown_colour bg;
    bool colour_stated = false;
};

std::string describe_char(char32_t c) {
    std::ostringstream s;
    s << "U+" << std::hex << std::uppercase << static_cast<unsigned>(c) << " '"
      << (c < 0x20 ? std::string("?") : utf8(c)) << "'";
    return s.str();
}

// The terminal holds our screen's rows above the prompt's row, blank on
// black with the texts on it, in its top-left 80 columns; every other cell,
// from the prompt's row down and right of column 80, is blank in the
// terminal's own colours. After the terminal scrolled by `scrolled` rows,
// our screen sits that many rows higher.
::testing::AssertionResult shows(const vterm_screen& term, const expected_screen& screen,
                                 int prompt_row, int scrolled = 0) {
    const shown_colour on_black{shown_colour::indexed, palette_black};
    const auto wanted = [&](int column, int row) {
        const int our_row = row + scrolled;
        expected_cell w;
        if (column > 80 || our_row < 1 || our_row >= prompt_row) return w;
        const expected_screen::cell& c = screen.at(column, our_row);
        w.ch = c.ch;
        w.bg = on_black;
        if (c.fg) w.fg = on_terminal(*c.fg);
        w.colour_stated = c.fg.has_value();
        return w;
    };
    for (int row = 1; row <= term.rows(); ++row) {
        for (int column = 1; column <= term.columns(); ++column) {
            const expected_cell w = wanted(column, row);
            const shown_cell got = term.at(column, row);
            const bool blank = w.ch == U' ';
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

// After the run the terminal is as the shell wants it: its own colours, the
// cursor shown at column 1 of the row where the prompt belongs, and nothing
// asked of it besides drawing.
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
    EXPECT_FALSE(term.title().has_value()) << "title set to " << *term.title();
    EXPECT_EQ(term.bells(), 0);
}

class TerminalScreen : public ::testing::TestWithParam<screen_case> {};

// 80 x 24, the size most emulators open at, shows rows 1 to 24 as 80 x 25 does.
TEST_P(TerminalScreen, ShowsExactlyTheDescribedCells) {
    const screen_case& c = GetParam();
    for (const int rows : {25, 24}) {
        SCOPED_TRACE("80 x " + std::to_string(rows));
        scratch_dir dir;
        c.prepare(dir);
        const pty_run_result run = run_quendix_on_pty(dir.path(), c.args, 80, rows);
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, c.status);
        EXPECT_FALSE(run.tty_settings_changed);
        vterm_screen term(80, rows);
        term.feed(run.bytes);
        EXPECT_TRUE(shows(term, screen_of(c, true), c.prompt_row));
        expect_left_usable(term, c.prompt_row);
    }
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalScreen, ::testing::ValuesIn(screen_cases()),
                         [](const auto& info) { return info.param.name; });

// The report elsewhere: the next line takes its row.
TEST(TerminalErrorStream, UserFileIsADirectoryReportOnAPipe) {
    scratch_dir dir;
    std::filesystem::create_directory(dir / "USERINFO.DAT");
    const pty_run_result run =
        run_quendix_on_pty(dir.path(), {"V-SYSOP", "45"}, 80, 25, error_stream::pipe);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, utf8(U"Program Return: " + directory_error()) + "\n");
    vterm_screen term(80, 25);
    term.feed(run.bytes);
    expected_screen screen;
    put_file_failure(screen, 10, U"Cannot open ", "USERINFO.DAT");
    EXPECT_TRUE(shows(term, screen, 14));
    expect_left_usable(term, 14);
}

// The version is one line on a terminal too: nothing cleared, no colour.
TEST(TerminalVersion, OneLineAndNothingDrawn) {
    scratch_dir dir;
    put_sample(dir);
    const pty_run_result run = run_quendix_on_pty(dir.path(), {"V-SYSOP", "--version"}, 80, 25);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.tty_settings_changed);
    // Wine's console sends bytes of its own around the line.
    if (!windows_build()) {
        EXPECT_EQ(run.bytes, "quendix 1.1\r\n");
    }
    vterm_screen term(80, 25);
    term.feed(run.bytes);
    EXPECT_EQ(term.row_text(1), "quendix 1.1");
    for (int row = 2; row <= 25; ++row) EXPECT_EQ(term.row_text(row), "") << "row " << row;
    EXPECT_EQ(term.at(1, 1).bg, shown_colour{});
    EXPECT_EQ(term.at(1, 1).fg, shown_colour{});
    EXPECT_TRUE(term.cursor_visible());
    EXPECT_EQ(term.cursor_row(), 2);
    EXPECT_EQ(term.cursor_column(), 1);
}

TEST(TerminalTypicalRun, SendsAtMost2000Bytes) {
    QUENDIX_POSIX_ONLY("Wine, not the program, turns the console's cells into terminal bytes");
    scratch_dir dir;
    put_sample(dir);
    const pty_run_result run = run_quendix_on_pty(dir.path(), {"V-SYSOP", "45"}, 80, 25);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    EXPECT_LE(run.bytes.size(), 2000u);
}

TEST(TerminalTypicalRun, LargerTerminalShowsTheSameTopLeftAndNothingElse) {
    scratch_dir dir;
    put_sample(dir);
    const pty_run_result run = run_quendix_on_pty(dir.path(), {"V-SYSOP", "45"}, 100, 30);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    vterm_screen term(100, 30);
    term.feed(run.bytes);
    EXPECT_TRUE(shows(term, typical_run_screen(), 22));
    expect_left_usable(term, 22);
}

// The terminal held a full screen of earlier output, in other colours.
TEST(TerminalTypicalRun, ClearsWhatWasOnTheTerminalBefore) {
    scratch_dir dir;
    put_sample(dir);
    const pty_run_result run = run_quendix_on_pty(dir.path(), {"V-SYSOP", "45"}, 100, 30);
    ASSERT_FALSE(run.timed_out);
    vterm_screen term(100, 30);
    std::string earlier = "\x1b[0;33;45m";
    for (int row = 1; row <= 30; ++row)
        earlier += "\x1b[" + std::to_string(row) + ";1H" + std::string(100, 'x');
    term.feed(earlier + "\x1b[0m\x1b[30;1H");
    term.feed(run.bytes);
    EXPECT_TRUE(shows(term, typical_run_screen(), 22));
    expect_left_usable(term, 22);
}

TEST(TerminalTypicalRun, ScrollRegionIsResetAfterTheRun) {
    scratch_dir dir;
    put_sample(dir);
    const pty_run_result run = run_quendix_on_pty(dir.path(), {"V-SYSOP", "45"}, 100, 30);
    ASSERT_FALSE(run.timed_out);
    vterm_screen term(100, 30);
    term.feed(run.bytes);
    ASSERT_EQ(term.cursor_row(), 22);
    // Eight line feeds reach row 30, two more scroll the whole terminal; a
    // region left at rows 1-25 would stop the cursor at row 25 instead.
    term.feed(std::string(10, '\n'));
    EXPECT_EQ(term.cursor_row(), 30);
    EXPECT_TRUE(shows(term, typical_run_screen(), 22, 2));
}

// Standard error elsewhere: the screen does not depend on it.
TEST(TerminalErrorStream, TypicalRunDrawsTheSameScreen) {
    for (const error_stream err : {error_stream::null, error_stream::pipe}) {
        SCOPED_TRACE(err == error_stream::null ? "stderr on /dev/null" : "stderr on a pipe");
        scratch_dir dir;
        put_sample(dir);
        const pty_run_result run = run_quendix_on_pty(dir.path(), {"V-SYSOP", "45"}, 80, 25, err);
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        vterm_screen term(80, 25);
        term.feed(run.bytes);
        EXPECT_TRUE(shows(term, typical_run_screen(), 22));
        expect_left_usable(term, 22);
    }
}

// USERINFO.DAT is a directory, so the "Program Return" report comes between
// "Cannot open USERINFO.DAT" and "Program Aborting": on the terminal in its
// own row at column 20, placed by the program whatever the terminal does with
// a line feed, and never right of column 80.
TEST(TerminalErrorStream, ReportInItsRowOnEveryTerminal) {
    struct report_case {
        const char* name;
        int columns;
        int rows;
        bool newline_returns;
    };
    const report_case cases[] = {
        {"80 x 25", 80, 25, true},
        {"without ONLCR", 80, 25, false},
        {"80 x 24", 80, 24, true},
        {"100 x 30", 100, 30, true},
    };
    expected_screen screen;
    put_file_failure(screen, 10, U"Cannot open ", "USERINFO.DAT",
                     U"Program Return: " + directory_error());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        std::filesystem::create_directory(dir / "USERINFO.DAT");
        const pty_run_result run =
            run_quendix_on_pty(dir.path(), {"V-SYSOP", "45"}, c.columns, c.rows,
                               error_stream::terminal, c.newline_returns);
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, 1);
        vterm_screen term(c.columns, c.rows);
        term.feed(run.bytes);
        EXPECT_TRUE(shows(term, screen, 15));
        expect_left_usable(term, 15);
    }
}

// What the terminal showed before the run goes up into its scrollback, in
// order; at most one screenful of blank lines comes with it.
TEST(TerminalScrollback, EarlierLinesArePushedUpBeforeTheClear) {
    QUENDIX_POSIX_ONLY("Wine's console starts blank, knowing nothing the terminal showed; the "
                       "console probe checks its buffer");
    struct earlier_case {
        const char* name;
        int lines; // of earlier output, the prompt's line below them
    };
    for (const earlier_case c :
         {earlier_case{"a full screen and more", 40}, earlier_case{"a few lines at the top", 3}}) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        put_sample(dir);
        const pty_run_result run = run_quendix_on_pty(dir.path(), {"V-SYSOP", "45"}, 100, 30);
        ASSERT_FALSE(run.timed_out);
        vterm_screen term(100, 30);
        std::string earlier;
        for (int i = 1; i <= c.lines; ++i) earlier += "earlier " + std::to_string(i) + "\r\n";
        term.feed(earlier + "$ quendix V-SYSOP 45\r\n");
        const std::size_t pushed_before = term.scrollback().size();
        term.feed(run.bytes);

        std::vector<std::string> lines = term.scrollback();
        ASSERT_GE(lines.size(), static_cast<std::size_t>(c.lines) + 1);
        for (int i = 1; i <= c.lines; ++i)
            EXPECT_EQ(lines[static_cast<std::size_t>(i - 1)], "earlier " + std::to_string(i));
        EXPECT_EQ(lines[static_cast<std::size_t>(c.lines)], "$ quendix V-SYSOP 45");
        const auto blank = std::count(lines.begin() + static_cast<long>(pushed_before), lines.end(),
                                      std::string());
        EXPECT_LE(blank, 30);
        for (std::size_t i = static_cast<std::size_t>(c.lines) + 1; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], "") << "pushed line " << i;
        EXPECT_TRUE(shows(term, typical_run_screen(), 22));
    }
}

struct small_terminal {
    int columns;
    int rows;
};

void PrintTo(const small_terminal& t, std::ostream* os) {
    *os << t.columns << "x" << t.rows;
}

class TerminalTooSmall : public ::testing::TestWithParam<small_terminal> {};

// A terminal that cannot hold 80 x 24 gets the plain text of the screen and
// not one escape sequence.
TEST_P(TerminalTooSmall, GetsPlainTextLines) {
    // Lines wider than the console come back from Wine redrawn in its own way.
    if (GetParam().columns < 60) QUENDIX_POSIX_ONLY("Wine redraws lines wider than its console");
    scratch_dir dir;
    put_sample(dir);
    const pty_run_result run =
        run_quendix_on_pty(dir.path(), {"V-SYSOP", "45"}, GetParam().columns, GetParam().rows);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    std::string text = without_wine_cursor_hiding(run.bytes);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    std::erase(text, '\r'); // the terminal's own ONLCR
    EXPECT_EQ(text, typical_run_screen().plain());
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalTooSmall,
                         ::testing::Values(small_terminal{79, 25}, small_terminal{80, 23},
                                           small_terminal{40, 10}),
                         [](const auto& info) {
                             return std::to_string(info.param.columns) + "x" +
                                    std::to_string(info.param.rows);
                         });

// The plain text reaches a terminal too: the file's bytes must arrive there
// as glyphs, with no control byte but the line ends.
TEST(TerminalTooSmallHostile, FileBytesBecomeGlyphsInPlainText) {
    scratch_dir dir;
    dir.write("USERINFO.DAT", sample_with({hostile_security_level, hostile_time_left}));
    const pty_run_result run = run_quendix_on_pty(dir.path(), {"V-SYSOP", "45"}, 79, 25);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    std::string text = without_wine_cursor_hiding(run.bytes);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        EXPECT_TRUE((byte >= 0x20 && byte != 0x7F) || byte == '\r' || byte == '\n')
            << "control byte " << static_cast<int>(byte) << " at offset " << i;
    }
    std::erase(text, '\r');
    EXPECT_EQ(text, hostile_run_screen().plain());
}

// TERM naming no terminal (unset, empty, "dumb" as in Emacs' shell): the
// plain text, without one escape byte, on a terminal that could show colour.
TEST(TerminalNamedByTerm, NoTerminalGetsPlainText) {
    QUENDIX_POSIX_ONLY("the Windows console does not look at TERM");
    for (const std::optional<std::string>& term :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("dumb")}) {
        SCOPED_TRACE(term ? "TERM=\"" + *term + "\"" : "TERM unset");
        scratch_dir dir;
        put_sample(dir);
        const pty_run_result run = run_quendix_on_pty(dir.path(), {"V-SYSOP", "45"}, 80, 25,
                                                      error_stream::terminal, true, term);
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, 0);
        std::string text = run.bytes;
        EXPECT_EQ(text.find('\x1b'), std::string::npos);
        std::erase(text, '\r');
        EXPECT_EQ(text, typical_run_screen().plain());
    }
}

// Plain text on a terminal that is standard error too: the report comes in
// its place among the lines, after those drawn before it.
TEST(TerminalPlainText, ReportInItsPlaceAmongTheLines) {
    struct plain_case {
        const char* name;
        int columns;
        std::optional<std::string> term;
    };
    expected_screen screen;
    put_file_failure(screen, 10, U"Cannot open ", "USERINFO.DAT",
                     U"Program Return: " + directory_error());
    for (const auto& c :
         {plain_case{"TERM=dumb", 80, "dumb"}, plain_case{"79 x 25", 79, "xterm"}}) {
        SCOPED_TRACE(c.name);
        if (c.term == "dumb") QUENDIX_POSIX_ONLY("the Windows console does not look at TERM");
        scratch_dir dir;
        std::filesystem::create_directory(dir / "USERINFO.DAT");
        const pty_run_result run = run_quendix_on_pty(dir.path(), {"V-SYSOP", "45"}, c.columns, 25,
                                                      error_stream::terminal, true, c.term);
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, 1);
        std::string text = without_wine_cursor_hiding(run.bytes);
        EXPECT_EQ(text.find('\x1b'), std::string::npos);
        std::erase(text, '\r');
        EXPECT_EQ(text, screen.plain());
    }
}

} // namespace
