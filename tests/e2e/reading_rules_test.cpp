// How the user file is read: line ends, Ctrl-Z, lines of any length, and
// what a file too short leaves behind.
#include "e2e/e2e_support.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace quendix::e2e {
namespace {

using namespace std::string_view_literals;

using testing::dos_lines;
using testing::fixture;
using testing::run_quendix;
using testing::scratch_dir;

const std::vector<std::string> level_and_time{"V-SYSOP", "45"};
const std::vector<std::string> no_values{"", ""};

struct passing_case {
    const char* name;
    const char* fixture_file;
    std::vector<std::string> args;
    // The installed USERINFO.DAT.
    std::string installed;
    // Old values as shown; empty when no report is drawn.
    std::u32string old_time_left;
    std::u32string old_security_level;
};

void PrintTo(const passing_case& c, std::ostream* os) {
    *os << c.name;
}

// The lines as the run with level_and_time leaves them.
std::vector<std::string> typical(std::vector<std::string> lines) {
    return with_values(std::move(lines), typical_values);
}

class EndToEndReadingPasses : public ::testing::TestWithParam<passing_case> {};

TEST_P(EndToEndReadingPasses, InstallsTheFirstEighteenLines) {
    const passing_case& c = GetParam();
    scratch_dir dir;
    const std::string original = fixture(std::string("e2e/") + c.fixture_file);
    dir.write("USERINFO.DAT", original);

    const auto result = run_quendix(dir.path(), c.args);

    expected_screen screen;
    if (!c.old_security_level.empty())
        put_security_level_report(screen, c.old_security_level, U"V-SYSOP");
    if (!c.old_time_left.empty()) put_time_left_report(screen, c.old_time_left, U"45");
    put_all_done(screen);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, screen.plain());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dir.read("USERINFO.DAT"), c.installed);
    EXPECT_EQ(dir.read("USERINFO.BAK"), original);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"USERINFO.BAK", "USERINFO.DAT"}));
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, EndToEndReadingPasses,
    ::testing::Values(
        passing_case{"LineFeedsOnly", "lf_18_lines.dat", level_and_time,
                     dos_lines(typical(numbered_lines(1, 18))), U"line 08", U"line 12"},
        passing_case{"CarriageReturnLineFeeds", "crlf_18_lines.dat", level_and_time,
                     dos_lines(typical(numbered_lines(1, 18))), U"line 08", U"line 12"},
        passing_case{"EmptyValuesCopyWithDosLineEnds", "lf_18_lines.dat", no_values,
                     dos_lines(numbered_lines(1, 18)), U"", U""},
        passing_case{"LinesAfterTheEighteenthDropped", "twenty_five_lines.dat", level_and_time,
                     dos_lines(typical(numbered_lines(1, 18))), U"line 08", U"line 12"},
        passing_case{"CtrlZAfterTheEighteenthLineHarmless", "ctrl_z_after_18.dat", level_and_time,
                     dos_lines(typical(numbered_lines(1, 18))), U"line 08", U"line 12"},
        // Carriage returns vanish wherever they stand: line 5 holds 77
        // characters besides its ten of them.
        passing_case{"CarriageReturnsDropped", "carriage_returns.dat", level_and_time,
                     dos_lines(typical(concat(concat(numbered_lines(1, 2),
                                                     {"line 03", "", "a" + std::string(76, 'b')}),
                                              numbered_lines(6, 18)))),
                     U"30", U"line 12"},
        passing_case{"NulBytesCarriedOver",
                     "nul_bytes.dat",
                     {"45"},
                     dos_lines(with_values(
                         concat(concat(numbered_lines(1, 2), {std::string("ab\0cd", 5)}),
                                concat(concat(numbered_lines(4, 8), {std::string(3, '\0')}),
                                       numbered_lines(10, 18))),
                         {"", "45"})),
                     U"3 0",
                     U""}),
    [](const auto& info) { return std::string(info.param.name); });

// A line of `length` characters, none alike in a row, so that a line cut,
// shifted or joined with another shows.
std::string long_line(std::size_t length) {
    std::string line;
    for (std::size_t i = 0; i < length; ++i) line += static_cast<char>('A' + i % 26);
    return line;
}

struct long_line_case {
    std::size_t length;
    int line_number;
};

void PrintTo(const long_line_case& c, std::ostream* os) {
    *os << c.length << " characters at line " << c.line_number;
}

class EndToEndLongLines : public ::testing::TestWithParam<long_line_case> {};

// Every line goes over whole, whatever its length; the values land on lines
// 8 and 12, and an old value is shown as far as its row reaches.
TEST_P(EndToEndLongLines, CarriedOverWholeAndValuesOnLinesEightAndTwelve) {
    const long_line_case& c = GetParam();
    std::vector<std::string> lines = numbered_lines(1, 18);
    const std::string line = long_line(c.length);
    lines.at(c.line_number - 1) = line;
    scratch_dir dir;
    const std::string original = dos_lines(lines);
    dir.write("USERINFO.DAT", original);

    const auto result = run_quendix(dir.path(), level_and_time);

    expected_screen screen;
    const auto old_value = [&](int number, std::size_t room) {
        return shown(c.line_number == number ? line.substr(0, room) : lines.at(number - 1));
    };
    // An old value fills its row from behind its label to column 80.
    for (const set_line& set : set_lines) {
        if ((typical_values.*set.value).empty()) continue;
        const std::size_t room = 80 - 19 - (U"Old : "sv.size() + set.label.size());
        put_report(screen, set, old_value(set.line_number, room), shown(typical_values.*set.value));
    }
    put_all_done(screen);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, screen.plain());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dir.read("USERINFO.DAT"), dos_lines(typical(lines)));
    EXPECT_EQ(dir.read("USERINFO.BAK"), original);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"USERINFO.BAK", "USERINFO.DAT"}));
}

std::vector<long_line_case> long_line_cases() {
    std::vector<long_line_case> cases;
    // 200000 is longer than any buffer of the program, several times over.
    for (const std::size_t length : {77, 78, 79, 500, 5000, 200000})
        for (const int line_number : {3, 7, 8, 12, 18}) cases.push_back({length, line_number});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EndToEndLongLines, ::testing::ValuesIn(long_line_cases()),
                         [](const auto& info) {
                             return "Length" + std::to_string(info.param.length) + "AtLine" +
                                    std::to_string(info.param.line_number);
                         });

// A user file past 2 and 4 GiB (18 lines, then a hole: sparse, no disk
// space) opens and is kept like any other, also where a file offset was
// once 32 bits long (armhf, 32-bit Windows).
TEST(EndToEndLargeUserFile, ThreeGibibytesOpenAndStayTheOldFile) {
    const std::uintmax_t size = std::uintmax_t{3} << 30;
    const std::vector<std::string> lines = numbered_lines(1, 18);
    scratch_dir dir;
    dir.write("USERINFO.DAT", dos_lines(lines));
    std::filesystem::resize_file(dir / "USERINFO.DAT", size);

    const auto result = run_quendix(dir.path(), level_and_time);

    expected_screen screen;
    put_security_level_report(screen, U"line 12", U"V-SYSOP");
    put_time_left_report(screen, U"line 08", U"45");
    put_all_done(screen);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, screen.plain());
    EXPECT_EQ(result.err, "");
    ASSERT_EQ(dir.names(), (std::vector<std::string>{"USERINFO.BAK", "USERINFO.DAT"}));
    EXPECT_EQ(std::filesystem::file_size(dir / "USERINFO.BAK"), size);
    // Read only once it is known to be small: a failed run leaves the big one.
    ASSERT_LT(std::filesystem::file_size(dir / "USERINFO.DAT"), 4096u);
    EXPECT_EQ(dir.read("USERINFO.DAT"), dos_lines(typical(lines)));
}

struct failing_case {
    const char* name;
    // The fixture, or where there is none the user file's text.
    const char* fixture_file;
    std::vector<std::string> args;
    // USERINFO.NEW as left behind: the lines written before the failure.
    std::string left_behind;
    std::function<void(expected_screen&)> draw;
    std::string user_file = "";
};

void PrintTo(const failing_case& c, std::ostream* os) {
    *os << c.name;
}

class EndToEndReadingFails : public ::testing::TestWithParam<failing_case> {};

TEST_P(EndToEndReadingFails, LeavesTheUserFileAndTakesThePartialCopyAway) {
    const failing_case& c = GetParam();
    scratch_dir dir;
    const std::string original =
        c.fixture_file[0] == '\0' ? c.user_file : fixture(std::string("e2e/") + c.fixture_file);
    dir.write("USERINFO.DAT", original);

    const auto result = run_quendix(dir.path(), c.args);

    expected_screen screen;
    c.draw(screen);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, screen.plain());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dir.read("USERINFO.DAT"), original);
    // A partial copy is of no use, and would stand in the next run's way.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"USERINFO.DAT"}));
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, EndToEndReadingFails,
    ::testing::Values(
        failing_case{"EmptyFile", "empty.dat", level_and_time, "",
                     [](expected_screen& s) { put_short_file_at_banner(s, "USERINFO.DAT", 0); }},
        // Both reports are drawn; the message starts two rows below the time
        // left's rows 14 and 15.
        failing_case{"NoLineFeedBehindTheEighteenthLine", "no_final_line_feed.dat", level_and_time,
                     dos_lines(typical(numbered_lines(1, 17))),
                     [](expected_screen& s) {
                         put_security_level_report(s, U"line 12", U"V-SYSOP");
                         put_time_left_report(s, U"line 08", U"45");
                         put_short_file(s, 15, "USERINFO.DAT", 17);
                     }},
        // Only the time left: the message starts on row 17, below its report.
        failing_case{"TenLines",
                     "ten_lines.dat",
                     {"45"},
                     dos_lines(with_values(numbered_lines(1, 10), {"", "45"})),
                     [](expected_screen& s) {
                         put_time_left_report(s, U"line 08", U"45");
                         put_short_file(s, 15, "USERINFO.DAT", 10);
                     }},
        failing_case{"TenLinesNoValues", "ten_lines.dat", no_values,
                     dos_lines(numbered_lines(1, 10)),
                     [](expected_screen& s) { put_short_file_at_banner(s, "USERINFO.DAT", 10); }},
        // The fifth read meets the Ctrl-Z after "li": it fails although it
        // delivered characters, and nothing behind the Ctrl-Z is read.
        failing_case{"CtrlZInsideTheFifthLine", "ctrl_z_in_line_5.dat", level_and_time,
                     dos_lines(numbered_lines(1, 4)),
                     [](expected_screen& s) { put_short_file_at_banner(s, "USERINFO.DAT", 4); }},
        // A line that never ends is no line however long it is, and nothing
        // of it is left in the new file.
        failing_case{"UnendedLastLineOf78", "last_line_78_unended.dat", no_values,
                     dos_lines(numbered_lines(1, 17)),
                     [](expected_screen& s) { put_short_file_at_banner(s, "USERINFO.DAT", 17); }},
        failing_case{"UnendedLongLineFive", "", no_values, dos_lines(numbered_lines(1, 4)),
                     [](expected_screen& s) { put_short_file_at_banner(s, "USERINFO.DAT", 4); },
                     dos_lines(numbered_lines(1, 4)) + long_line(10000)},
        // The Ctrl-Z lies beyond the first reads of the file (100 KB in, more
        // than one buffer); what follows it, in that read and in the next
        // ones, would complete the 18 lines.
        failing_case{"CtrlZBeyondTheFirstRead", "", level_and_time, dos_lines(numbered_lines(1, 4)),
                     [](expected_screen& s) { put_short_file_at_banner(s, "USERINFO.DAT", 4); },
                     dos_lines(numbered_lines(1, 4)) + long_line(100000) + "\x1a" +
                         long_line(200000) + "\r\n" + dos_lines(numbered_lines(6, 18))},
        // Most of it has gone out to the file before the data ends.
        failing_case{"UnendedLineFiveLongerThanTheBuffers", "", no_values,
                     dos_lines(numbered_lines(1, 4)),
                     [](expected_screen& s) { put_short_file_at_banner(s, "USERINFO.DAT", 4); },
                     dos_lines(numbered_lines(1, 4)) + long_line(200000)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quendix::e2e
