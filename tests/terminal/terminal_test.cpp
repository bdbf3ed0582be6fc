// The program's real output in a real terminal emulator, cell by cell.
#include "faults/strace_injection.hpp"
#include "support/command_under_test.hpp"
#include "support/expected_screen.hpp"
#include "support/held_directory_lock.hpp"
#include "support/run_process.hpp"
#include "support/scratch_dir.hpp"
#include "support/screen_cases.hpp"
#include "support/utf8.hpp"
#include "terminal/pty_run.hpp"
#include "terminal/terminal_checks.hpp"
#include "terminal/vterm_screen.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace quendix::testing;

// ---- One run on one terminal, checked cell by cell ----

// A terminal whose erases fill with its own background, as GNU screen's do
// by default. libvterm fills with the pen's, so each erase reaches it with
// the default background and the pen is put back after it.
std::string as_erasing_in_own_colours(const std::string& bytes) {
    std::string out;
    std::string pen = "\x1b[0m";
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t end = i + 2;
        if (bytes.compare(i, 2, "\x1b[") == 0) {
            while (end < bytes.size() &&
                   ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
                ++end;
        }
        if (bytes.compare(i, 2, "\x1b[") != 0 || end >= bytes.size()) {
            out += bytes[i++];
            continue;
        }
        const std::string sequence = bytes.substr(i, end + 1 - i);
        const char final_byte = bytes[end];
        if (final_byte == 'm') pen = sequence;
        if (final_byte == 'X' || final_byte == 'K' || final_byte == 'J')
            out += "\x1b[49m" + sequence + pen;
        else
            out += sequence;
        i = end + 1;
    }
    return out;
}

// A run and the terminal it runs on: the terminal's size and environment,
// what was on it before, the arguments, and what it shows afterwards down to
// the row where the prompt comes.
struct terminal_case {
    std::string name = {};
    // The pseudo-terminal's size; 0 where it reports none, which the program
    // takes as 80 x 25 and the emulator then is.
    int columns = 80;
    int rows = 25;
    // The environment.
    std::optional<std::string> term = "xterm";
    error_stream err = error_stream::terminal;
    bool newline_returns = true;
    // Erases fill with the terminal's own background (GNU screen).
    bool erases_in_own_colours = false;
    // Another run holds the directory the whole time.
    bool other_run_holds_directory = false;
    // Bytes the terminal got before the run.
    std::string before = {};
    std::function<void(const scratch_dir&)> prepare = put_sample;
    std::vector<std::string> args = {"V-SYSOP", "45"};
    int status = 0;
    // What the run leaves on the terminal, above the prompt's row.
    expected_screen screen = typical_run_screen();
    int prompt_row = 22;
    // What else the run must show; may be empty.
    std::function<void(const pty_run_result&)> also = {};
    // Why the Windows build cannot run the case; null: it can.
    const char* posix_only = nullptr;
};

void PrintTo(const terminal_case& c, std::ostream* os) {
    *os << c.name;
}

pty_run_result run_terminal_case(const terminal_case& c, const scratch_dir& dir) {
    std::optional<held_directory_lock> other_run;
    if (c.other_run_holds_directory) {
        other_run.emplace(dir);
        EXPECT_TRUE(other_run->held());
    }
    return run_quendix_on_pty(dir.path(), c.args, c.columns, c.rows, c.err, c.newline_returns,
                              c.term);
}

// What the case's run left on its terminal, cell by cell, and the terminal
// left as the shell wants it.
void expect_shown(const terminal_case& c, const pty_run_result& run) {
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, c.status);
    EXPECT_FALSE(run.tty_settings_changed);
    vterm_screen term(c.columns > 0 ? c.columns : 80, c.rows > 0 ? c.rows : 25);
    term.feed(c.before);
    term.feed(c.erases_in_own_colours ? as_erasing_in_own_colours(run.bytes) : run.bytes);
    EXPECT_TRUE(shows(term, c.screen, c.prompt_row));
    expect_left_usable(term, c.prompt_row);
    if (c.also) c.also(run);
}

void expect_run_shows(const terminal_case& c) {
    scratch_dir dir;
    c.prepare(dir);
    expect_shown(c, run_terminal_case(c, dir));
}

class TerminalScreen : public ::testing::TestWithParam<screen_case> {};

// 80 x 24, the size most emulators open at, shows rows 1 to 24 as 80 x 25
// does; 80 x 23, tmux's pane in such a window, rows 1 to 23.
TEST_P(TerminalScreen, ShowsExactlyTheDescribedCells) {
    const screen_case& c = GetParam();
    for (const int rows : {25, 24, 23}) {
        SCOPED_TRACE("80 x " + std::to_string(rows));
        expect_run_shows({.name = c.name,
                          .rows = rows,
                          .prepare = c.prepare,
                          .args = c.args,
                          .status = c.status,
                          .screen = screen_of(c, true),
                          .prompt_row = c.prompt_row});
    }
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalScreen, ::testing::ValuesIn(screen_cases()),
                         [](const auto& info) { return info.param.name; });

// Reports too long for their row, or made by failures only an injected
// fault brings about, each on the terminal as the user sees it.
struct report_case {
    std::string name;
    std::function<void(const scratch_dir&)> prepare;
    // Failures injected into the calls on these entries, with strace.
    std::vector<std::string> watched;
    std::vector<injection> faults;
    std::function<void(expected_screen&)> draw;
    int prompt_row;
};

void PrintTo(const report_case& c, std::ostream* os) {
    *os << c.name;
}

// A failure below the two reports of `V-SYSOP 45`: what, the file, and the
// report's lines, each cut where the program cuts it.
std::function<void(expected_screen&)> failure_below_the_values(std::u32string what,
                                                               std::string name,
                                                               std::vector<std::u32string> report) {
    return [=](expected_screen& screen) {
        put_reports(screen, sample_lines(), typical_values);
        std::vector<std::vector<fragment>> lines = {
            {{what, colour::white}, {shown(name), colour::yellow}}};
        for (const auto& line : report) lines.push_back({{line, colour::light_red}});
        lines.push_back({{U"Program Aborting", colour::light_red}});
        put_failure_lines(screen, 15, lines);
    };
}

std::vector<report_case> report_cases() {
    return {
        // One cell too long for its row, which it would fill to column 80:
        // cut at its last blank, the rest on the next row at column 20.
        {"ReportOf61CharactersCutBeforeColumn80",
         put_sample,
         {"USERINFO.NEW"},
         {{calls::open, "error=ESHUTDOWN"}},
         [](expected_screen& screen) {
             put_failure_lines(
                 screen, 10,
                 {{{U"Cannot open ", colour::white}, {U"USERINFO.NEW", colour::yellow}},
                  {{U"Program Return: Cannot send after transport endpoint ", colour::light_red}},
                  {{U"shutdown", colour::light_red}},
                  {{U"Program Aborting", colour::light_red}}});
         },
         16},
        // Below the old and new values: one that fits its row whole, up to
        // column 78, and one cut at its last blank.
        {"ReportOf59CharactersBelowTheValues",
         put_sample,
         {"USERINFO.NEW"},
         {{calls::rename, "error=ERESTART"}},
         failure_below_the_values(U"Cannot rename ", "USERINFO.NEW",
                                  {U"Program Return: Interrupted system call should be restarted"}),
         20},
        {"ReportOf65CharactersBelowTheValues",
         [](const scratch_dir& dir) {
             put_sample(dir);
             dir.write("USERINFO.BAK", "an older backup\r\n");
         },
         {"USERINFO.BAK"},
         {{calls::remove, "error=EILSEQ"}},
         failure_below_the_values(
             U"Cannot delete ", "USERINFO.BAK",
             {U"Program Return: Invalid or incomplete multibyte or wide ", U"character"}),
         21},
    };
}

// The case's run of `V-SYSOP 45` on an 80-column pseudo-terminal, behind
// strace, each of whose faults must have fired.
pty_run_result run_report_case(const report_case& c, const scratch_dir& dir, int rows) {
    const scratch_dir record;
    const std::string trace_file = (record / "trace").string();
    const auto argv =
        concat(concat(strace_wrapper(dir, c.watched, c.faults, trace_file), quendix_command()),
               {"V-SYSOP", "45"});
    const pty_run_result run = run_on_pty(dir.path(), argv, 80, rows);
    for (const auto& never : unfired(c.faults, record.read("trace").value_or("")))
        ADD_FAILURE() << never << " never fired";
    return run;
}

class TerminalReport : public ::testing::TestWithParam<report_case> {};

TEST_P(TerminalReport, ShowsExactlyTheDescribedCells) {
    QUENDIX_REQUIRE_STRACE();
    const report_case& c = GetParam();
    for (const int rows : {25, 24}) {
        SCOPED_TRACE("80 x " + std::to_string(rows));
        terminal_case run_case{.name = c.name,
                               .rows = rows,
                               .status = 1,
                               .screen = expected_screen(),
                               .prompt_row = c.prompt_row};
        c.draw(run_case.screen);
        scratch_dir dir;
        c.prepare(dir);
        expect_shown(run_case, run_report_case(c, dir, rows));
    }
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalReport, ::testing::ValuesIn(report_cases()),
                         [](const auto& info) { return info.param.name; });

expected_screen user_file_is_a_directory_screen(std::u32string_view report) {
    expected_screen screen;
    put_file_failure(screen, 10, U"Cannot open ", "USERINFO.DAT", report);
    return screen;
}

void make_user_file_a_directory(const scratch_dir& dir) {
    std::filesystem::create_directory(dir / "USERINFO.DAT");
}

// The "Program Return" report comes between "Cannot open USERINFO.DAT" and
// "Program Aborting": on the terminal in its own row at column 20, placed by
// the program whatever the terminal does with a line feed, and never right
// of column 80.
terminal_case report_in_its_row(std::string name, int columns, int rows,
                                bool newline_returns = true) {
    return {.name = std::move(name),
            .columns = columns,
            .rows = rows,
            .newline_returns = newline_returns,
            .prepare = make_user_file_a_directory,
            .status = 1,
            .screen = user_file_is_a_directory_screen(U"Program Return: " + directory_error()),
            .prompt_row = 15};
}

// The report elsewhere: the next line takes its row.
terminal_case report_elsewhere(std::string name, error_stream err,
                               std::function<void(const pty_run_result&)> report,
                               const char* posix_only = nullptr) {
    return {.name = std::move(name),
            .err = err,
            .prepare = make_user_file_a_directory,
            .status = 1,
            .screen = user_file_is_a_directory_screen({}),
            .prompt_row = 14,
            .also = std::move(report),
            .posix_only = posix_only};
}

void report_alone_on_the_pipe(const pty_run_result& run) {
    EXPECT_EQ(run.err, utf8(U"Program Return: " + directory_error()) + "\n");
}

void report_on_the_other_terminal(const pty_run_result& run) {
    EXPECT_NE(run.err.find(utf8(U"Program Return: " + directory_error())), std::string::npos)
        << run.err;
}

// The 2000 bytes and the one erase a row that terminals erasing in the
// pen's colours get, which a terminal without it would fill with its own.
void keeps_its_erases(const pty_run_result& run) {
    EXPECT_NE(run.bytes.find("\x1b[80X"), std::string::npos);
    EXPECT_LE(run.bytes.size(), 2000u);
}

void nothing_on_standard_error(const pty_run_result& run) {
    EXPECT_EQ(run.err, "");
}

constexpr const char* wine_keeps_its_size = "Wine's console keeps a size of its own";
constexpr const char* windows_reads_no_term = "the Windows console does not look at TERM";

// A full screen of earlier output, in other colours, the cursor on its last row.
std::string full_screen_before(int columns, int rows) {
    std::string earlier = "\x1b[0;33;45m";
    for (int row = 1; row <= rows; ++row)
        earlier += "\x1b[" + std::to_string(row) + ";1H" + std::string(columns, 'x');
    return earlier + "\x1b[0m\x1b[" + std::to_string(rows) + ";1H";
}

std::vector<terminal_case> terminal_cases() {
    expected_screen other_run_screen;
    put_other_run_at_banner(other_run_screen, "USERINFO.DAT");
    return {
        // A larger terminal shows the same top left and nothing else: what
        // was on it before is cleared, right of column 80 too.
        {.name = "LargerTerminalClearedOfWhatWasOnItBefore",
         .columns = 100,
         .rows = 30,
         .before = full_screen_before(100, 30)},
        // A terminal that does not know its size (some serial lines report
        // 0 x 0) is taken to be 80 x 25 and gets the screen in colour.
        {.name = "TerminalOf0x0TakenAs80x25",
         .columns = 0,
         .rows = 0,
         .posix_only = wine_keeps_its_size},
        {.name = "TerminalOf0x25TakenAs80x25", .columns = 0, .posix_only = wine_keeps_its_size},
        {.name = "TerminalOf80x0TakenAs80x25", .rows = 0, .posix_only = wine_keeps_its_size},
        // Another run holds the directory for the whole wait: its message in
        // its colours, in the failures' place.
        {.name = "OtherRunMessageInItsColours",
         .other_run_holds_directory = true,
         .status = 1,
         .screen = other_run_screen,
         .prompt_row = 14,
         .posix_only = "Wine sees no Linux process holding the new file; the Windows "
                       "console tests hold it from inside Wine"},
        // Standard error elsewhere: the screen does not depend on it.
        {.name = "TypicalRunStandardErrorOnNull",
         .err = error_stream::null,
         .also = nothing_on_standard_error},
        {.name = "TypicalRunStandardErrorOnAPipe",
         .err = error_stream::pipe,
         .also = nothing_on_standard_error},
        report_elsewhere("UserFileIsADirectoryReportOnAPipe", error_stream::pipe,
                         report_alone_on_the_pipe),
        // A terminal that is not ours (a shell in another window): nothing of
        // the report shows here, and no row is kept for it.
        report_elsewhere("UserFileIsADirectoryReportOnAnotherTerminal",
                         error_stream::other_terminal, report_on_the_other_terminal,
                         "Wine's console is the one terminal it writes to"),
        report_in_its_row("UserFileIsADirectoryReportInItsRow80x25", 80, 25),
        report_in_its_row("UserFileIsADirectoryReportInItsRowWithoutOnlcr", 80, 25, false),
        report_in_its_row("UserFileIsADirectoryReportInItsRow80x24", 80, 24),
        report_in_its_row("UserFileIsADirectoryReportInItsRow100x30", 100, 30),
        // GNU screen's TERM values: the black cells are painted, cell by cell.
        {.name = "TermScreenRowsAboveThePromptAreBlack",
         .term = "screen",
         .erases_in_own_colours = true,
         .posix_only = windows_reads_no_term},
        {.name = "TermScreenXterm256colorRowsAboveThePromptAreBlack",
         .term = "screen.xterm-256color",
         .erases_in_own_colours = true,
         .posix_only = windows_reads_no_term},
        // Erasing in the pen's colours, by terminfo or unknown to it.
        {.name = "TermXtermKeepsItsErases",
         .also = keeps_its_erases,
         .posix_only = windows_reads_no_term},
        {.name = "TermScreenBceKeepsItsErases",
         .term = "screen-bce",
         .also = keeps_its_erases,
         .posix_only = windows_reads_no_term},
        {.name = "UnknownTermKeepsItsErases",
         .term = "no-such-terminal",
         .also = keeps_its_erases,
         .posix_only = windows_reads_no_term},
    };
}

class TerminalRun : public ::testing::TestWithParam<terminal_case> {};

TEST_P(TerminalRun, ShowsExactlyTheDescribedCells) {
    const terminal_case& c = GetParam();
    if (c.posix_only) QUENDIX_POSIX_ONLY(c.posix_only);
    expect_run_shows(c);
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalRun, ::testing::ValuesIn(terminal_cases()),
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

// Failures below the old and new values, one with its report cut and drawn
// among the program's own bursts: the most a run sends.
TEST(TerminalFailureScreen, SendsAtMost2000Bytes) {
    QUENDIX_POSIX_ONLY("Wine, not the program, turns the console's cells into terminal bytes");
    QUENDIX_REQUIRE_STRACE();
    {
        SCOPED_TRACE("the old backup is a directory");
        scratch_dir dir;
        put_sample(dir);
        std::filesystem::create_directory(dir / "USERINFO.BAK");
        const pty_run_result run = run_quendix_on_pty(dir.path(), {"V-SYSOP", "45"}, 80, 25);
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, 1);
        EXPECT_LE(run.bytes.size(), 2000u);
    }
    for (const auto& c : report_cases()) {
        if (c.name != "ReportOf65CharactersBelowTheValues") continue;
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        c.prepare(dir);
        const pty_run_result run = run_report_case(c, dir, 25);
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, 1);
        EXPECT_LE(run.bytes.size(), 2000u);
    }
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

// A terminal that cannot hold 80 x 23 gets the plain text of the screen and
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
    expect_plain_text(run.bytes, typical_run_screen());
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalTooSmall,
                         ::testing::Values(small_terminal{79, 25}, small_terminal{80, 22},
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
        expect_plain_text(run.bytes, typical_run_screen());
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
        expect_plain_text(run.bytes, screen);
    }
}

// ---- Terminals that are not UTF-8, without back-colour erase, or wide ----

// A Latin-1 locale of the tests' own, as a sysop would make one with
// localedef; the static build finds it through LOCPATH.
const std::filesystem::path& made_locales() {
    static const scratch_dir dir;
    static const bool made = [] {
        run_process(dir.path(), {"localedef", "-i", "en_US", "-f", "ISO-8859-1",
                                 (dir / "en_US.ISO-8859-1").string()});
        return std::filesystem::exists(dir / "en_US.ISO-8859-1");
    }();
    if (!made)
        ADD_FAILURE() << "localedef made no Latin-1 locale (Debian: apt-get install locales)";
    return dir.path();
}

enum class charset { utf8, latin1, ascii };
// How the box characters come out: as themselves, in the terminal's
// line-drawing set (single lines), or as '+', '-' and '|'.
enum class frame { box, line_drawing, ascii };

struct locale_case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> variables;
    charset shows;
};

std::vector<locale_case> locale_cases() {
    const std::string made = made_locales().string();
    return {
        {"C", {{"LC_ALL", "C"}}, charset::ascii},
        {"POSIX", {{"LANG", "POSIX"}}, charset::ascii},
        {"nothing set", {}, charset::ascii},
        {"C.UTF-8", {{"LANG", "C.UTF-8"}}, charset::utf8},
        {"Latin-1 made with localedef",
         {{"LOCPATH", made}, {"LANG", "en_US.ISO-8859-1"}},
         charset::latin1},
        // LC_ALL wins over LANG, LC_CTYPE over LANG.
        {"LC_ALL over LANG",
         {{"LOCPATH", made}, {"LC_ALL", "en_US.ISO-8859-1"}, {"LANG", "C.UTF-8"}},
         charset::latin1},
        {"LC_CTYPE over LANG", {{"LC_CTYPE", "C"}, {"LANG", "C.UTF-8"}}, charset::ascii},
        // Locales not installed: the set their names hold.
        {"en_US.UTF-8 not installed", {{"LANG", "en_US.UTF-8"}}, charset::utf8},
        {"de_DE.ISO-8859-1 not installed", {{"LANG", "de_DE.ISO-8859-1"}}, charset::latin1},
    };
}

// The box characters the screens here hold, as the line-drawing set and as
// ASCII draw them.
char32_t framed(char32_t c, frame f) {
    struct drawn {
        char32_t box, line, ascii;
    };
    static constexpr drawn table[] = {
        {U'╔', U'┌', U'+'}, {U'╗', U'┐', U'+'}, {U'╚', U'└', U'+'}, {U'╝', U'┘', U'+'},
        {U'╛', U'┘', U'+'}, {U'═', U'─', U'-'}, {U'║', U'│', U'|'},
    };
    for (const drawn& d : table)
        if (d.box == c) return f == frame::line_drawing ? d.line : d.ascii;
    ADD_FAILURE() << "no drawing of box character U+" << std::hex << static_cast<unsigned>(c);
    return c;
}

// The screen as a terminal of the set shows it: each glyph its own where the
// set has it, else '?', the box characters drawn as `f` draws them.
expected_screen as_shown(const expected_screen& screen, charset set, frame f) {
    expected_screen out;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const expected_screen::cell& c = screen.at(column, row);
            char32_t ch = c.ch;
            if (f != frame::box && ch >= U'\u2500' && ch <= U'\u257F')
                ch = framed(ch, f);
            else if ((set == charset::ascii && ch >= 0x80) || (set == charset::latin1 && ch > 0xFF))
                ch = U'?';
            const std::u32string text(1, ch);
            if (c.fg)
                out.put(column, row, text, *c.fg);
            else
                out.put(column, row, text);
        }
    }
    return out;
}

// The frame a terminal of the set gets where it draws box characters one
// column wide.
frame usual_frame(charset set) {
    return set == charset::utf8 ? frame::box : frame::line_drawing;
}

// What an 8-bit terminal shows of the bytes: each byte one character.
std::string as_latin1_terminal_reads(const std::string& bytes) {
    std::string out;
    for (const char b : bytes) append_utf8(out, static_cast<unsigned char>(b));
    return out;
}

std::string as_terminal_reads(const std::string& bytes, charset set) {
    return set == charset::utf8 ? bytes : as_latin1_terminal_reads(bytes);
}

// The escape sequences are all the program's own: moves, indexes, colours,
// erases, the scroll region and the two character sets.
::testing::AssertionResult only_own_sequences(const std::string& bytes) {
    for (std::size_t at = bytes.find('\x1b'); at != std::string::npos;
         at = bytes.find('\x1b', at + 1)) {
        const std::string rest = bytes.substr(at, 12);
        // ESC D, an index.
        if (rest.starts_with("\x1b(0") || rest.starts_with("\x1b(B") || rest.starts_with("\033D"))
            continue;
        std::size_t end = at + 2;
        while (end < bytes.size() &&
               ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
            ++end;
        const bool own = bytes.compare(at, 2, "\x1b[") == 0 && end < bytes.size() &&
                         std::string_view("HmrXJ").find(bytes[end]) != std::string_view::npos;
        if (!own)
            return ::testing::AssertionFailure()
                   << "foreign sequence at " << at << ": " << ::testing::PrintToString(rest);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult no_c1_bytes(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x80 && b <= 0x9F)
            return ::testing::AssertionFailure()
                   << "byte " << std::hex << static_cast<int>(b) << " at offset " << std::dec << i;
    }
    return ::testing::AssertionSuccess();
}

// Line 8 sets the title and hides the cursor where its glyphs end in C1
// controls; line 12 defines a key of a VT220 keyboard. 0x81 is Latin-1's ü.
const run_values c1_values = {"\x81\xCD"
                              "0;1|17/6563686F206F776E65640D\x9A",
                              "\xBC"
                              "2;OWNED\x9A\xBE?25l"};

struct file_case {
    const char* name;
    std::function<void(const scratch_dir&)> prepare;
    expected_screen screen;
    bool c1_bytes;
};

std::vector<file_case> file_cases() {
    expected_screen c1_screen;
    put_security_level_report(c1_screen, U"ü═0;1|17/6563686F206F776E65640DÜ", U"V-SYSOP");
    put_time_left_report(c1_screen, U"╝2;OWNEDÜ╛?25l", U"45");
    put_all_done(c1_screen);
    return {
        {"sample", put_sample, typical_run_screen(), false},
        {"C1 bytes in lines 8 and 12",
         [](const scratch_dir& dir) { dir.write("USERINFO.DAT", sample_with(c1_values)); },
         c1_screen, true},
    };
}

pty_run_result run_in_locale(const scratch_dir& dir, const locale_case& l, int columns = 80,
                             const std::optional<std::string>& term = "xterm") {
    pty_terminal terminal;
    terminal.locale = l.variables;
    return run_quendix_on_pty(dir.path(), {"V-SYSOP", "45"}, columns, 25, error_stream::terminal,
                              true, term, terminal);
}

// Every locale with the sample and with bytes that end glyphs in C1
// controls: an 8-bit terminal gets no byte 0x80 to 0x9F, the frame from its
// line-drawing set and the file's glyphs in its own set or as '?'.
TEST(TerminalCharset, EachLocaleGetsItsOwnBytes) {
    QUENDIX_POSIX_ONLY("the Windows console takes UTF-16 cells, whatever the locale");
    for (const locale_case& l : locale_cases()) {
        for (const file_case& f : file_cases()) {
            SCOPED_TRACE(std::string(l.name) + ", " + f.name);
            scratch_dir dir;
            f.prepare(dir);
            const pty_run_result run = run_in_locale(dir, l);
            ASSERT_FALSE(run.timed_out);
            EXPECT_EQ(run.status, 0);
            EXPECT_TRUE(only_own_sequences(run.bytes));
            if (l.shows != charset::utf8) {
                EXPECT_TRUE(no_c1_bytes(run.bytes));
            }
            vterm_screen term(80, 25);
            term.feed(as_terminal_reads(run.bytes, l.shows));
            EXPECT_TRUE(shows(term, as_shown(f.screen, l.shows, usual_frame(l.shows)), 22));
            expect_left_usable(term, 22);
            // The shell's letters are letters again, not lines.
            term.feed("lqx");
            EXPECT_EQ(term.row_text(22), "lqx");
            if (l.shows == charset::latin1 && f.c1_bytes) {
                EXPECT_NE(run.bytes.find('\xFC'), std::string::npos) << "no Latin-1 ü";
            }
        }
    }
}

// A set that only its locale knows, read through the locale's own
// converter: KOI8-R holds the shades, the square root, the degree sign and
// more of code page 437 at 0x80 to 0x9F, which must not go out.
TEST(TerminalCharset, SetKnownOnlyToTheLocaleSendsNoControls) {
    QUENDIX_POSIX_ONLY("the Windows console takes UTF-16 cells, whatever the locale");
    scratch_dir locales;
    run_process(locales.path(),
                {"localedef", "-i", "ru_RU", "-f", "KOI8-R", (locales / "ru_RU.KOI8-R").string()});
    ASSERT_TRUE(std::filesystem::exists(locales / "ru_RU.KOI8-R")) << "localedef failed";
    scratch_dir dir;
    dir.write("USERINFO.DAT", sample_with({"\xF3\xF2\xF4\xF5\xC9\xCD\xBB",
                                           "\xB0\xB1\xB2\xFB\xF7\xF8\xFD\xFA\xF6\xFE"}));
    const locale_case koi8 = {
        "KOI8-R", {{"LOCPATH", locales.path().string()}, {"LANG", "ru_RU.KOI8-R"}}, charset::ascii};
    const pty_run_result run = run_in_locale(dir, koi8);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(no_c1_bytes(run.bytes));
    EXPECT_TRUE(only_own_sequences(run.bytes));
    vterm_screen term(80, 25);
    term.feed(as_latin1_terminal_reads(run.bytes));
    EXPECT_EQ(term.row_text(14), std::string(19, ' ') + "Old Time Left: ??????????");
    EXPECT_EQ(term.row_text(12), std::string(19, ' ') + "Old Security Level: ????┌─┐");
}

// Plain text on a terminal, in its own set with the frame in ASCII: too
// small, or TERM=dumb.
TEST(TerminalCharset, PlainTextOnAnEightBitTerminal) {
    QUENDIX_POSIX_ONLY("the Windows console takes UTF-16 cells, whatever the locale");
    struct plain_case {
        const char* name;
        int columns;
        std::string term;
    };
    for (const locale_case& l : locale_cases()) {
        if (l.shows == charset::utf8) continue;
        for (const plain_case& p :
             {plain_case{"79 x 25", 79, "xterm"}, plain_case{"TERM=dumb", 80, "dumb"}}) {
            for (const file_case& f : file_cases()) {
                SCOPED_TRACE(std::string(l.name) + ", " + p.name + ", " + f.name);
                scratch_dir dir;
                f.prepare(dir);
                const pty_run_result run = run_in_locale(dir, l, p.columns, p.term);
                ASSERT_FALSE(run.timed_out);
                EXPECT_EQ(run.status, 0);
                EXPECT_EQ(run.bytes.find('\x1b'), std::string::npos);
                EXPECT_TRUE(no_c1_bytes(run.bytes));
                std::string text = as_latin1_terminal_reads(run.bytes);
                std::erase(text, '\r');
                EXPECT_EQ(text, as_shown(f.screen, l.shows, frame::ascii).plain());
            }
        }
    }
}

// A log is read later, elsewhere: into a pipe the text stays UTF-8.
TEST(TerminalCharset, PipeGetsUtf8InAnyLocale) {
    QUENDIX_POSIX_ONLY("the Windows console takes UTF-16 cells, whatever the locale");
    for (const locale_case& l : locale_cases()) {
        SCOPED_TRACE(l.name);
        scratch_dir dir;
        put_sample(dir);
        std::vector<std::string> argv = {"sh", "-c", "\"$@\" | cat", "sh"};
        for (const auto& word : quendix_command()) argv.push_back(word);
        argv.insert(argv.end(), {"V-SYSOP", "45"});
        pty_terminal terminal;
        terminal.locale = l.variables;
        const pty_run_result run =
            run_on_pty(dir.path(), argv, 80, 25, error_stream::terminal, true, "xterm", terminal);
        ASSERT_FALSE(run.timed_out);
        expect_plain_text(run.bytes, typical_run_screen());
    }
}

// Keys typed before the run are the shell's: they are still there
// afterwards, in their order.
TEST(TerminalKeys, TypedAheadKeysAreLeftAlone) {
    QUENDIX_POSIX_ONLY("the Windows console takes UTF-16 cells");
    scratch_dir dir;
    put_sample(dir);
    std::vector<std::string> argv = {"sh", "-c", "\"$@\"; read line; echo \"got:$line.\"", "sh"};
    for (const auto& word : quendix_command()) argv.push_back(word);
    argv.insert(argv.end(), {"V-SYSOP", "45"});
    pty_terminal terminal;
    terminal.typed_ahead = "ls -l\n";
    const pty_run_result run =
        run_on_pty(dir.path(), argv, 80, 25, error_stream::terminal, true, "xterm", terminal);
    ASSERT_FALSE(run.timed_out);
    EXPECT_NE(run.bytes.find("got:ls -l."), std::string::npos);
}

// Each TERM in each locale: a terminal that terminfo gives no colours (a
// serial VT, which may read bytes 0x80 to 0x9F as controls) gets the plain
// text in 7-bit ASCII; the others their colour screen in the locale's set.
TEST(TerminalNamedByTerm, SevenBitsWhereTerminfoHasNoColours) {
    QUENDIX_POSIX_ONLY("the Windows console does not look at TERM");
    const std::vector<locale_case> locales = {
        {"C.UTF-8", {{"LC_ALL", "C.UTF-8"}}, charset::utf8},
        {"C", {{"LC_ALL", "C"}}, charset::ascii},
        {"Latin-1",
         {{"LOCPATH", made_locales().string()}, {"LANG", "en_US.ISO-8859-1"}},
         charset::latin1},
    };
    struct term_case {
        std::string term;
        bool colours;
    };
    for (const term_case& t :
         {term_case{"vt52", false}, term_case{"vt100", false}, term_case{"vt220", false},
          term_case{"xterm", true}, term_case{"screen", true}, term_case{"linux", true}}) {
        for (const locale_case& l : locales) {
            for (const file_case& f : file_cases()) {
                SCOPED_TRACE("TERM=" + t.term + ", " + l.name + ", " + f.name);
                scratch_dir dir;
                f.prepare(dir);
                const pty_run_result run = run_in_locale(dir, l, 80, t.term);
                ASSERT_FALSE(run.timed_out);
                EXPECT_EQ(run.status, 0);
                if (!t.colours) {
                    EXPECT_TRUE(std::none_of(run.bytes.begin(), run.bytes.end(),
                                             [](char b) { return (b & 0x80) != 0; }));
                    std::string text = run.bytes;
                    std::erase(text, '\r');
                    EXPECT_EQ(text, as_shown(f.screen, charset::ascii, frame::ascii).plain());
                    continue;
                }
                vterm_screen term(80, 25);
                term.feed(as_terminal_reads(
                    t.term == "screen" ? as_erasing_in_own_colours(run.bytes) : run.bytes,
                    l.shows));
                EXPECT_TRUE(shows(term, as_shown(f.screen, l.shows, usual_frame(l.shows)), 22));
                expect_left_usable(term, 22);
            }
        }
    }
}

} // namespace
