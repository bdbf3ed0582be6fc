// The program's real output in a real terminal emulator, cell by cell.
#include "support/command_under_test.hpp"
#include "support/scratch_dir.hpp"
#include "support/utf8.hpp"
#include "terminal/pty_run.hpp"
#include "terminal/vterm_screen.hpp"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace quendix::testing;

// The palette index each DOS colour shows as.
constexpr int black = 0;        // DOS 0
constexpr int cyan = 6;         // DOS 3
constexpr int light_grey = 7;   // DOS 7
constexpr int light_blue = 12;  // DOS 9
constexpr int light_green = 10; // DOS 10
constexpr int light_cyan = 14;  // DOS 11
constexpr int light_red = 9;    // DOS 12
constexpr int yellow = 11;      // DOS 14
constexpr int white = 15;       // DOS 15

// A text at (column, row) in one foreground colour on black. Later items
// overwrite earlier ones, as later writes do on the screen.
struct text_item {
    int column;
    int row;
    std::u32string text;
    int colour;
};

std::vector<text_item> banner() {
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
    std::vector<text_item> items = banner();
    items.insert(items.end(), texts.begin(), texts.end());
    return items;
}

// What the typical run `V-SYSOP 45` on the sample file leaves below the banner.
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

// The system's text for a directory opened as the user file: the same
// length on both systems, so the report wraps at the same place.
std::u32string directory_error() {
    return windows_build() ? U"Access denied." : U"Is a directory";
}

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
};

std::string describe_char(char32_t c) {
    std::ostringstream s;
    s << "U+" << std::hex << std::uppercase << static_cast<unsigned>(c) << " '"
      << (c < 0x20 ? std::string("?") : utf8(c)) << "'";
    return s.str();
}

// The terminal holds our 80 x 25 screen, blank on black with the items on it,
// in its top-left corner; every other cell is blank in the terminal's own
// colours. After the terminal scrolled by `scrolled` rows, our screen sits
// that many rows higher.
::testing::AssertionResult shows(const vterm_screen& term, const std::vector<text_item>& items,
                                 int scrolled = 0) {
    const shown_colour terminal_default{};
    const shown_colour on_black{shown_colour::indexed, black};
    std::vector<expected_cell> want(static_cast<std::size_t>(term.columns() * term.rows()));
    auto cell = [&](int column, int row) -> expected_cell& {
        return want[static_cast<std::size_t>((row - 1) * term.columns() + column - 1)];
    };
    for (int row = 1; row <= term.rows(); ++row) {
        const int our_row = row + scrolled;
        for (int column = 1; column <= term.columns(); ++column)
            cell(column, row).bg =
                column <= 80 && our_row >= 1 && our_row <= 25 ? on_black : terminal_default;
    }
    for (const auto& item : items) {
        const int row = item.row - scrolled;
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

std::vector<std::string> sample_lines() {
    std::vector<std::string> lines;
    std::istringstream in(example("USERINFO.DAT"));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

void put_sample(const scratch_dir& dir) {
    dir.write("USERINFO.DAT", example("USERINFO.DAT"));
}

// The sample file with line 8 and line 12 (1-based) replaced.
std::function<void(const scratch_dir&)> sample_with(std::string time_left,
                                                    std::string security_level) {
    return [=](const scratch_dir& dir) {
        std::vector<std::string> lines = sample_lines();
        lines.at(7) = time_left;
        lines.at(11) = security_level;
        dir.write("USERINFO.DAT", dos_lines(lines));
    };
}

struct screen_case {
    std::string name;
    std::function<void(const scratch_dir&)> prepare;
    std::vector<std::string> args;
    std::vector<text_item> texts; // below or over the banner
    int status;
    int prompt_row;
};

// Bytes that a terminal would obey; each must show as its code page 437 glyph.
const std::string hostile_security_level = "\x1b[2J\x1b]0;title\x07\x08\x09\x7f\x9b"
                                           "\x80\xb0\xc9\xe1\xfe\xff\x01\x0b\x0c\x1f";
const std::string hostile_time_left =
    std::string("\x1b") + "c" + "\x1b[?25l\x0e\x1b(0q" + std::string{'\x0f', '\0', 'x'};

const std::vector<text_item> hostile_run_texts = {
    {20, 12, U"Old Security Level: ", light_cyan},
    {40, 12, U"←[2J←]0;title•◘○⌂¢Ç░╔ß■\u00A0☺♂♀▼", white},
    {20, 13, U"New Security Level: ", light_cyan},
    {40, 13, U"V-SYSOP", white},
    {20, 14, U"Old Time Left: ", light_cyan},
    {35, 14, U"←c←[?25l♫←(0q☼ x", white},
    {20, 15, U"New Time Left: ", light_cyan},
    {35, 15, U"45", white},
    {35, 20, U"All Done!", light_cyan},
};

const std::string sixty_digits = [] {
    std::string s;
    for (int i = 0; i < 60; ++i) s += static_cast<char>('0' + i % 10);
    return s;
}();

std::vector<screen_case> screen_cases() {
    return {
        {"TypicalRun", put_sample, {"V-SYSOP", "45"}, typical_run_texts, 0, 22},
        {"NoArguments",
         put_sample,
         {},
         {
             {20, 12, U"Usage: ", light_green},
             {22, 13, U"QUENDIX <new security> <time left>", light_cyan},
             {22, 14, U"For example: ", light_blue},
             {35, 14, U"QUENDIX V-SYSOP 45", white},
             {12, 16, U"The arguements can be in any order, you do not need both,", light_cyan},
             {12, 17, U"you may use only the security level or only the time left or both",
              light_cyan},
         },
         1,
         18},
        // Behind the contact line, over the frame's right side, wrapping after
        // column 80; a line feed keeps the column.
        {"MissingUserFile",
         [](const scratch_dir&) {},
         {"V-SYSOP", "45"},
         {
             {51, 9, U"USERINFO.DAT ", yellow},
             {64, 9, U"must be in the cu", white},
             {1, 10, U"rrent directory", white},
             {16, 11, U"Program Aborting", light_red},
         },
         1,
         12},
        // The report comes through the same terminal, whose line feed returns
        // to column 1; the next message continues behind it.
        {"UserFileIsADirectory",
         [](const scratch_dir& dir) { std::filesystem::create_directory(dir / "USERINFO.DAT"); },
         {"V-SYSOP", "45"},
         {
             {51, 9, U"Cannot open ", white},
             {63, 9, U"USERINFO.DAT", yellow},
             {75, 10, U"Progra", light_red},
             {1, 11, U"m Return: " + directory_error(), light_red},
             {1, 12, U"Program Aborting", light_red},
         },
         1,
         13},
        // Refused before any file is touched, at the cursor behind the banner.
        {"SecurityLevelTooLong",
         put_sample,
         {"ABCDEFGHIJKLMNOPQRSTUVWXY", "45"},
         {
             {51, 9, U"A security level can have at m", white},
             {1, 10, U"ost 24 characters", white},
             {18, 11, U"Program Aborting", light_red},
         },
         1,
         12},
        // Line 8 is read before the end: its report is drawn, and the message
        // continues from its line feed.
        {"TenLineUserFile",
         [](const scratch_dir& dir) {
             std::vector<std::string> lines = sample_lines();
             lines.resize(10);
             dir.write("USERINFO.DAT", dos_lines(lines));
         },
         {"V-SYSOP", "45"},
         {
             {20, 14, U"Old Time Left: ", light_cyan},
             {35, 14, U"30", white},
             {20, 15, U"New Time Left: ", light_cyan},
             {35, 15, U"45", white},
             {37, 16, U"Unexpected end of file", light_red},
             {59, 17, U"USERINFO.DAT ", yellow},
             {72, 17, U"should ha", light_red},
             {1, 18, U"ve ", light_red},
             {4, 18, U"18 ", white},
             {7, 18, U"lines, I only counted ", light_red},
             {29, 18, U"10", white},
         },
         1,
         19},
        {"EmptyUserFile",
         [](const scratch_dir& dir) { dir.write("USERINFO.DAT", ""); },
         {"V-SYSOP"},
         {
             {51, 9, U"Unexpected end of file", light_red},
             {73, 10, U"USERINFO", yellow},
             {1, 11, U".DAT ", yellow},
             {6, 11, U"should have ", light_red},
             {18, 11, U"18 ", white},
             {21, 11, U"lines, I only counted ", light_red},
             {43, 11, U"0", white},
         },
         1,
         12},
        // Old values longer than their rows end at column 80: nothing wraps
        // onto the rows below, under the labels.
        {"LongOldValuesCutAtTheEdge",
         sample_with(std::string(500, 't'), sixty_digits),
         {"V-SYSOP", "45"},
         {
             {20, 12, U"Old Security Level: ", light_cyan},
             {40, 12, U"01234567890123456789012345678901234567890", white},
             {20, 13, U"New Security Level: ", light_cyan},
             {40, 13, U"V-SYSOP", white},
             {20, 14, U"Old Time Left: ", light_cyan},
             {35, 14, std::u32string(46, U't'), white},
             {20, 15, U"New Time Left: ", light_cyan},
             {35, 15, U"45", white},
             {35, 20, U"All Done!", light_cyan},
         },
         0,
         22},
        // Escape sequences, C0 and C1 controls and high bytes from the file:
        // no clear, no title, no bell, no hidden cursor, no shifted character
        // set, no reset; every byte is one glyph in its cell (NUL a blank).
        {"HostileBytesShowAsGlyphs",
         sample_with(hostile_time_left, hostile_security_level),
         {"V-SYSOP", "45"},
         hostile_run_texts,
         0,
         22},
    };
}

void PrintTo(const screen_case& c, std::ostream* os) {
    *os << c.name;
}

class TerminalScreen : public ::testing::TestWithParam<screen_case> {};

TEST_P(TerminalScreen, ShowsExactlyTheDescribedCells) {
    const screen_case& c = GetParam();
    scratch_dir dir;
    c.prepare(dir);
    const pty_run_result run = run_quendix_on_pty(dir.path(), c.args, 80, 25);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, c.status);
    EXPECT_FALSE(run.tty_settings_changed);
    vterm_screen term(80, 25);
    term.feed(run.bytes);
    EXPECT_TRUE(shows(term, with_banner(c.texts)));
    expect_left_usable(term, c.prompt_row);
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalScreen, ::testing::ValuesIn(screen_cases()),
                         [](const auto& info) { return info.param.name; });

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
    EXPECT_TRUE(shows(term, with_banner(typical_run_texts)));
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
    EXPECT_TRUE(shows(term, with_banner(typical_run_texts)));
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
    EXPECT_TRUE(shows(term, with_banner(typical_run_texts), 2));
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
        EXPECT_TRUE(shows(term, with_banner(typical_run_texts)));
        expect_left_usable(term, 22);
    }
}

// USERINFO.DAT is a directory, so the "Program Return" report comes between
// "Cannot open USERINFO.DAT" and "Program Aborting", with the report going
// to various places.
TEST(TerminalErrorStream, ReportAndTheMessageAfterIt) {
    struct report_case {
        const char* name;
        int columns;
        int rows;
        error_stream err;
        bool newline_returns;
        std::string piped_report;
        std::vector<text_item> after_banner;
        int prompt_row;
    };
    const std::vector<text_item> cannot_open = {
        {51, 9, U"Cannot open ", white},
        {63, 9, U"USERINFO.DAT", yellow},
    };
    const auto with_cannot_open = [&](std::vector<text_item> items) {
        items.insert(items.begin(), cannot_open.begin(), cannot_open.end());
        return items;
    };
    // A Windows console starts a new line at a line feed, whatever the
    // terminal under Wine would do with it.
    const int aborting_column = windows_build() ? 1 : 25;
    const report_case cases[] = {
        // On a pipe: the screen's messages go on where the cursor stood.
        {"stderr on a pipe", 80, 25, error_stream::pipe, true,
         error_text("Program Return: Is a directory\n", "Program Return: Access denied.\n"),
         with_cannot_open({{75, 10, U"Progra", light_red}, {1, 11, U"m Aborting", light_red}}), 12},
        // Without ONLCR the report's line feed keeps its column, and the next
        // message starts there, one row down.
        {"terminal without ONLCR", 80, 25, error_stream::terminal, false, "",
         with_cannot_open({{75, 10, U"Progra", light_red},
                           {1, 11, U"m Return: " + directory_error(), light_red},
                           {aborting_column, 12, U"Program Aborting", light_red}}),
         13},
        // A wider terminal wraps the report at its own width: the cells past
        // column 80 are the terminal's, and our screen goes on where the
        // report really ended.
        {"wider terminal", 100, 30, error_stream::terminal, true, "",
         with_cannot_open(
             {{75, 10, U"Program Return: " + directory_error().substr(0, 10), light_red},
              {1, 11, directory_error().substr(10), light_red},
              {1, 12, U"Program Aborting", light_red}}),
         13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        std::filesystem::create_directory(dir / "USERINFO.DAT");
        const pty_run_result run = run_quendix_on_pty(dir.path(), {"V-SYSOP", "45"}, c.columns,
                                                      c.rows, c.err, c.newline_returns);
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.piped_report);
        vterm_screen term(c.columns, c.rows);
        term.feed(run.bytes);
        EXPECT_TRUE(shows(term, with_banner(c.after_banner)));
        expect_left_usable(term, c.prompt_row);
    }
}

// Our screen's text from its first to its last non-blank row, blanks at the
// ends of the rows removed.
std::string screen_as_lines(const std::vector<text_item>& items) {
    std::vector<std::u32string> rows(25, std::u32string(80, U' '));
    for (const auto& item : items)
        for (std::size_t i = 0; i < item.text.size(); ++i)
            rows.at(static_cast<std::size_t>(item.row - 1))
                .at(static_cast<std::size_t>(item.column - 1) + i) = item.text[i];
    std::size_t first = 0; // 1-based, 0 while no row holds text
    std::size_t last = 0;
    for (std::size_t r = 1; r <= rows.size(); ++r) {
        if (rows[r - 1].find_first_not_of(U' ') == std::u32string::npos) continue;
        if (first == 0) first = r;
        last = r;
    }
    std::string out;
    for (std::size_t r = first; first != 0 && r <= last; ++r) {
        std::u32string row = rows[r - 1];
        row.erase(row.find_last_not_of(U' ') + 1);
        for (const char32_t c : row) out += utf8(c);
        out += '\n';
    }
    return out;
}

struct small_terminal {
    int columns;
    int rows;
};

void PrintTo(const small_terminal& t, std::ostream* os) {
    *os << t.columns << "x" << t.rows;
}

class TerminalTooSmall : public ::testing::TestWithParam<small_terminal> {};

// A terminal that cannot hold 80 x 25 gets the plain text of the screen and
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
    EXPECT_EQ(text, screen_as_lines(with_banner(typical_run_texts)));
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalTooSmall,
                         ::testing::Values(small_terminal{79, 25}, small_terminal{80, 24},
                                           small_terminal{40, 10}),
                         [](const auto& info) {
                             return std::to_string(info.param.columns) + "x" +
                                    std::to_string(info.param.rows);
                         });

// The plain text reaches a terminal too: the file's bytes must arrive there
// as glyphs, with no control byte but the line ends.
TEST(TerminalTooSmallHostile, FileBytesBecomeGlyphsInPlainText) {
    scratch_dir dir;
    sample_with(hostile_time_left, hostile_security_level)(dir);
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
    EXPECT_EQ(text, screen_as_lines(with_banner(hostile_run_texts)));
}

} // namespace
