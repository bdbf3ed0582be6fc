// The program's real output in a real terminal emulator, cell by cell.
#include "faults/strace_injection.hpp"
#include "support/command_under_test.hpp"
#include "support/scratch_dir.hpp"
#include "support/utf8.hpp"
#include "terminal/pty_run.hpp"
#include "terminal/vterm_screen.hpp"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>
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

// The same for a directory where the old backup was, which is deleted.
std::u32string backup_directory_error() {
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

// The terminal holds our screen's rows above the prompt's row, blank on
// black with the items on it, in its top-left 80 columns; every other cell,
// from the prompt's row down and right of column 80, is blank in the
// terminal's own colours. After the terminal scrolled by `scrolled` rows,
// our screen sits that many rows higher.
::testing::AssertionResult shows(const vterm_screen& term, const std::vector<text_item>& items,
                                 int prompt_row, int scrolled = 0) {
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
                column <= 80 && our_row >= 1 && our_row < prompt_row ? on_black : terminal_default;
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

std::function<void(const scratch_dir&)> make_directory(std::string name) {
    return [=](const scratch_dir& dir) { std::filesystem::create_directory(dir / name); };
}

template <typename T> std::vector<T> concat(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The command as it is typed: lower case where names are case-sensitive.
std::u32string command_name() {
    return windows_build() ? U"QUENDIX" : U"quendix";
}

struct screen_case {
    std::string name;
    std::function<void(const scratch_dir&)> prepare;
    std::vector<std::string> args;
    std::vector<text_item> texts; // below or over the banner
    int status;
    int prompt_row;
    error_stream err = error_stream::terminal;
    // Failures injected into the calls on these entries, with strace.
    std::vector<std::string> watched = {};
    std::vector<injection> faults = {};
    // Why the case cannot be made for the Windows build; null where it can.
    const char* posix_only = nullptr;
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

const std::vector<text_item> usage_texts = {
    {20, 12, U"Usage: ", light_green},
    {22, 13, command_name() + U" <new security> <time left>", light_cyan},
    {22, 14, U"For example: ", light_blue},
    {35, 14, command_name() + U" V-SYSOP 45", white},
    {12, 16, U"The arguements can be in any order, you do not need both,", light_cyan},
    {12, 17, U"you may use only the security level or only the time left or both", light_cyan},
};

std::vector<screen_case> screen_cases() {
    return {
        {"TypicalRun", put_sample, {"V-SYSOP", "45"}, typical_run_texts, 0, 22},
        {"NoArguments", put_sample, {}, usage_texts, 1, 18},
        {"HelpAmongValues", put_sample, {"V-SYSOP", "--help", "45"}, usage_texts, 0, 18},
        // Every failure text starts at column 20 two rows below what is
        // drawn, and each of its lines at column 20 of the next row.
        {"MissingUserFile",
         [](const scratch_dir&) {},
         {"V-SYSOP", "45"},
         {
             {20, 12, U"USERINFO.DAT ", yellow},
             {33, 12, U"must be in the current directory", white},
             {20, 13, U"Program Aborting", light_red},
         },
         1,
         14},
        // The report comes through the same terminal, in its place among the
        // lines.
        {"UserFileIsADirectory",
         make_directory("USERINFO.DAT"),
         {"V-SYSOP", "45"},
         {
             {20, 12, U"Cannot open ", white},
             {32, 12, U"USERINFO.DAT", yellow},
             {20, 13, U"Program Return: " + directory_error(), light_red},
             {20, 14, U"Program Aborting", light_red},
         },
         1,
         15},
        // The report elsewhere: the next line takes its row.
        {"UserFileIsADirectoryReportOnAPipe",
         make_directory("USERINFO.DAT"),
         {"V-SYSOP", "45"},
         {
             {20, 12, U"Cannot open ", white},
             {32, 12, U"USERINFO.DAT", yellow},
             {20, 13, U"Program Aborting", light_red},
         },
         1,
         14,
         error_stream::pipe},
        // Standard error on a terminal that is not ours: nothing of the
        // report shows here, and no row is kept for it.
        {"UserFileIsADirectoryReportOnAnotherTerminal",
         make_directory("USERINFO.DAT"),
         {"V-SYSOP", "45"},
         {
             {20, 12, U"Cannot open ", white},
             {32, 12, U"USERINFO.DAT", yellow},
             {20, 13, U"Program Aborting", light_red},
         },
         1,
         14,
         error_stream::other_terminal,
         {},
         {},
         "Wine's console is the one terminal it writes to"},
        // A report one cell too long for its row ends before column 80: cut
        // at its last blank, the rest on the next row at column 20.
        {"ReportOf61CharactersCutBeforeColumn80",
         put_sample,
         {"V-SYSOP", "45"},
         {
             {20, 12, U"Cannot open ", white},
             {32, 12, U"USERINFO.NEW", yellow},
             {20, 13, U"Program Return: Cannot send after transport endpoint ", light_red},
             {20, 14, U"shutdown", light_red},
             {20, 15, U"Program Aborting", light_red},
         },
         1,
         16,
         error_stream::terminal,
         {"USERINFO.NEW"},
         {{calls::open, "error=ESHUTDOWN"}}},
        {"NewFileIsADirectory",
         [](const scratch_dir& dir) {
             put_sample(dir);
             make_directory("USERINFO.NEW")(dir);
         },
         {"V-SYSOP", "45"},
         {
             {20, 12, U"Cannot open ", white},
             {32, 12, U"USERINFO.NEW", yellow},
             {20, 13, U"Program Return: " + directory_error(), light_red},
             {20, 14, U"Program Aborting", light_red},
         },
         1,
         15},
        // Both reports are drawn before the rotation fails: its text starts
        // two rows below the time left's rows 14 and 15.
        {"OldBackupIsADirectory",
         [](const scratch_dir& dir) {
             put_sample(dir);
             make_directory("USERINFO.BAK")(dir);
         },
         {"V-SYSOP", "45"},
         concat(std::vector<text_item>(typical_run_texts.begin(), typical_run_texts.end() - 1),
                {
                    {20, 17, U"Cannot delete ", white},
                    {34, 17, U"USERINFO.BAK", yellow},
                    {20, 18, U"Program Return: " + backup_directory_error(), light_red},
                    {20, 19, U"Program Aborting", light_red},
                }),
         1,
         20},
        // Long reports below the old and new values: one that fits its row
        // whole, up to column 78, and one cut at its last blank.
        {"ReportOf59CharactersBelowTheValues",
         put_sample,
         {"V-SYSOP", "45"},
         concat(std::vector<text_item>(typical_run_texts.begin(), typical_run_texts.end() - 1),
                {
                    {20, 17, U"Cannot rename ", white},
                    {34, 17, U"USERINFO.NEW", yellow},
                    {20, 18, U"Program Return: Interrupted system call should be restarted",
                     light_red},
                    {20, 19, U"Program Aborting", light_red},
                }),
         1,
         20,
         error_stream::terminal,
         {"USERINFO.NEW"},
         {{calls::rename, "error=ERESTART"}}},
        {"ReportOf65CharactersBelowTheValues",
         [](const scratch_dir& dir) {
             put_sample(dir);
             dir.write("USERINFO.BAK", "an older backup\r\n");
         },
         {"V-SYSOP", "45"},
         concat(
             std::vector<text_item>(typical_run_texts.begin(), typical_run_texts.end() - 1),
             {
                 {20, 17, U"Cannot delete ", white},
                 {34, 17, U"USERINFO.BAK", yellow},
                 {20, 18, U"Program Return: Invalid or incomplete multibyte or wide ", light_red},
                 {20, 19, U"character", light_red},
                 {20, 20, U"Program Aborting", light_red},
             }),
         1,
         21,
         error_stream::terminal,
         {"USERINFO.BAK"},
         {{calls::remove, "error=EILSEQ"}}},
        // Refused before any file is touched.
        {"SecurityLevelTooLong",
         put_sample,
         {"ABCDEFGHIJKLMNOPQRSTUVWXY", "45"},
         {
             {20, 12, U"A security level can have at most 24 characters", white},
             {20, 13, U"Program Aborting", light_red},
         },
         1,
         14},
        // Line 8 is read before the end: its report is drawn, and the message
        // starts two rows below it.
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
             {20, 17, U"Unexpected end of file", light_red},
             {20, 18, U"USERINFO.DAT ", yellow},
             {33, 18, U"should have ", light_red},
             {45, 18, U"18 ", white},
             {48, 18, U"lines, I only counted ", light_red},
             {70, 18, U"10", white},
         },
         1,
         19},
        {"EmptyUserFile",
         [](const scratch_dir& dir) { dir.write("USERINFO.DAT", ""); },
         {"V-SYSOP"},
         {
             {20, 12, U"Unexpected end of file", light_red},
             {20, 13, U"USERINFO.DAT ", yellow},
             {33, 13, U"should have ", light_red},
             {45, 13, U"18 ", white},
             {48, 13, U"lines, I only counted ", light_red},
             {70, 13, U"0", white},
         },
         1,
         14},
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

// The case's command on an 80-column pseudo-terminal, behind strace where
// it injects faults, each of which must have fired.
pty_run_result run_case_on_pty(const screen_case& c, const scratch_dir& dir, int rows) {
    if (c.faults.empty())
        return run_on_pty(dir.path(), concat(quendix_command(), c.args), 80, rows, c.err);
    const scratch_dir record;
    const std::string trace_file = (record / "trace").string();
    const auto argv = concat(
        concat(strace_wrapper(dir, c.watched, c.faults, trace_file), quendix_command()), c.args);
    const pty_run_result run = run_on_pty(dir.path(), argv, 80, rows, c.err);
    for (const auto& never : unfired(c.faults, record.read("trace").value_or("")))
        ADD_FAILURE() << never << " never fired";
    return run;
}

class TerminalScreen : public ::testing::TestWithParam<screen_case> {};

// 80 x 24, the size most emulators open at, shows rows 1 to 24 as 80 x 25 does.
TEST_P(TerminalScreen, ShowsExactlyTheDescribedCells) {
    const screen_case& c = GetParam();
    if (c.posix_only != nullptr) QUENDIX_POSIX_ONLY(c.posix_only);
    if (!c.faults.empty()) QUENDIX_REQUIRE_STRACE();
    for (const int rows : {25, 24}) {
        SCOPED_TRACE("80 x " + std::to_string(rows));
        scratch_dir dir;
        c.prepare(dir);
        const pty_run_result run = run_case_on_pty(c, dir, rows);
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, c.status);
        EXPECT_FALSE(run.tty_settings_changed);
        vterm_screen term(80, rows);
        term.feed(run.bytes);
        EXPECT_TRUE(shows(term, with_banner(c.texts), c.prompt_row));
        expect_left_usable(term, c.prompt_row);
    }
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalScreen, ::testing::ValuesIn(screen_cases()),
                         [](const auto& info) { return info.param.name; });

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

// A failure below the old and new values, its report drawn among the
// program's own bursts: the most a run sends.
TEST(TerminalFailureScreen, SendsAtMost2000Bytes) {
    QUENDIX_POSIX_ONLY("Wine, not the program, turns the console's cells into terminal bytes");
    QUENDIX_REQUIRE_STRACE();
    for (const auto& c : screen_cases()) {
        if (c.name != "OldBackupIsADirectory" && c.name != "ReportOf65CharactersBelowTheValues")
            continue;
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        c.prepare(dir);
        const pty_run_result run = run_case_on_pty(c, dir, 25);
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, 1);
        EXPECT_LE(run.bytes.size(), 2000u);
    }
}

// A terminal that does not know its size (some serial lines report 0 x 0)
// is taken to be 80 x 25 and gets the screen in colour.
TEST(TerminalTypicalRun, TerminalWithoutASizeTakenAs80x25) {
    QUENDIX_POSIX_ONLY("Wine's console keeps a size of its own");
    struct size_case {
        int columns;
        int rows;
    };
    for (const size_case size : {size_case{0, 0}, size_case{0, 25}, size_case{80, 0}}) {
        SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
        scratch_dir dir;
        put_sample(dir);
        const pty_run_result run =
            run_quendix_on_pty(dir.path(), {"V-SYSOP", "45"}, size.columns, size.rows);
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, 0);
        vterm_screen term(80, 25);
        term.feed(run.bytes);
        EXPECT_TRUE(shows(term, with_banner(typical_run_texts), 22));
        expect_left_usable(term, 22);
    }
}

// Another run holds the directory for the whole wait: its message in its
// colours, in the failures' place.
TEST(TerminalOtherRun, MessageInItsColours) {
    QUENDIX_POSIX_ONLY("runs on Windows take turns by a mutex, which the test cannot hold");
    scratch_dir dir;
    put_sample(dir);
    const int lock = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    const pty_run_result run = run_quendix_on_pty(dir.path(), {"V-SYSOP", "45"}, 80, 25);
    close(lock);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 1);
    vterm_screen term(80, 25);
    term.feed(run.bytes);
    EXPECT_TRUE(shows(term,
                      with_banner({
                          {20, 12, U"USERINFO.DAT", yellow},
                          {32, 12, U" is being changed by another run", white},
                          {20, 13, U"Program Aborting", light_red},
                      }),
                      14));
    expect_left_usable(term, 14);
}

TEST(TerminalTypicalRun, LargerTerminalShowsTheSameTopLeftAndNothingElse) {
    scratch_dir dir;
    put_sample(dir);
    const pty_run_result run = run_quendix_on_pty(dir.path(), {"V-SYSOP", "45"}, 100, 30);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    vterm_screen term(100, 30);
    term.feed(run.bytes);
    EXPECT_TRUE(shows(term, with_banner(typical_run_texts), 22));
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
    EXPECT_TRUE(shows(term, with_banner(typical_run_texts), 22));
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
    EXPECT_TRUE(shows(term, with_banner(typical_run_texts), 22, 2));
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
        EXPECT_TRUE(shows(term, with_banner(typical_run_texts), 22));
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
    const std::vector<text_item> texts = {
        {20, 12, U"Cannot open ", white},
        {32, 12, U"USERINFO.DAT", yellow},
        {20, 13, U"Program Return: " + directory_error(), light_red},
        {20, 14, U"Program Aborting", light_red},
    };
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
        EXPECT_TRUE(shows(term, with_banner(texts), 15));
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
        EXPECT_TRUE(shows(term, with_banner(typical_run_texts), 22));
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
    EXPECT_EQ(text, screen_as_lines(with_banner(typical_run_texts)));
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
        EXPECT_EQ(text, screen_as_lines(with_banner(typical_run_texts)));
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
    const std::vector<text_item> texts = {
        {20, 12, U"Cannot open ", white},
        {32, 12, U"USERINFO.DAT", yellow},
        {20, 13, U"Program Return: " + directory_error(), light_red},
        {20, 14, U"Program Aborting", light_red},
    };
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
        EXPECT_EQ(text, screen_as_lines(with_banner(texts)));
    }
}

} // namespace
