// The whole plain-text screen of each run of the screen table, and the
// builder of expected screens held against one screen written out by hand.
#include "support/expected_screen.hpp"
#include "support/run_process.hpp"
#include "support/scratch_dir.hpp"
#include "support/screen_cases.hpp"
#include "support/utf8.hpp"

#include <gtest/gtest.h>

namespace quendix::testing {
namespace {

// The banner and the usage text as a run without arguments leaves them, with
// the colour of every character: a hex digit of its DOS colour, "." under a
// blank. Every expected screen is built from the same pieces as this one.
const char* const usage_rows[] = {
    "",
    "",
    "",
    "",
    "                   ╔══════════════════════════════════════╗",
    "                   ║         Quendix                      ║",
    "                   ║             version 1.1              ║",
    "                   ║          by the Quendix developers   ║",
    "                   ║    Quendix Home BBS  555-0142        ║",
    "                   ╚══════════════════════════════════════╝",
    "",
    "                   Usage:",
    "                     quendix <new security> <time left>",
    "                     For example: quendix V-SYSOP 45",
    "",
    "           The arguements can be in any order, you do not need both,",
    "           you may use only the security level or only the time left or both",
};
const char* const usage_colours[] = {
    "",
    "",
    "",
    "",
    "...................9999999999999999999999999999999999999999",
    "...................9.........EEEEEEE......................9",
    "...................9.............3333333.333..............9",
    "...................9..........FF.FFF.FFFFFFF.FFFFFFFFFF...9",
    "...................9....AAAAAAA.AAAA.AAA..AAAAAAAA........9",
    "...................9999999999999999999999999999999999999999",
    "",
    "...................AAAAAA",
    ".....................BBBBBBB.BBBB.BBBBBBBBB.BBBBB.BBBBB",
    ".....................999.99999999.FFFFFFF.FFFFFFF.FF",
    "",
    "...........BBB.BBBBBBBBBB.BBB.BB.BB.BBB.BBBBBB.BBB.BB.BBB.BBBB.BBBBB",
    "...........BBB.BBB.BBB.BBBB.BBB.BBBBBBBB.BBBBB.BB.BBBB.BBB.BBBB.BBBB.BB.BBBB",
};

// The command as it is typed: lower case where names are case-sensitive.
std::string as_typed(std::string row) {
    if (const auto at = row.find("quendix"); windows_build() && at != std::string::npos)
        row.replace(at, 7, "QUENDIX");
    return row;
}

TEST(EndToEndScreens, UsageBuiltAsWrittenByHand) {
    expected_screen screen;
    put_usage(screen);
    std::string plain;
    for (std::size_t row = 4; row < std::size(usage_rows); ++row)
        (plain += as_typed(usage_rows[row])) += '\n';
    EXPECT_EQ(screen.plain(), plain);
    for (int row = 1; row <= 25; ++row) {
        const std::size_t r = static_cast<std::size_t>(row - 1);
        const std::u32string chars =
            r < std::size(usage_rows) ? decoded_utf8(as_typed(usage_rows[r])) : U"";
        const std::string colours = r < std::size(usage_colours) ? usage_colours[r] : "";
        for (int column = 1; column <= 80; ++column) {
            const std::size_t c = static_cast<std::size_t>(column - 1);
            const expected_screen::cell& got = screen.at(column, row);
            const char32_t want = c < chars.size() ? chars[c] : U' ';
            ASSERT_EQ(got.ch, want) << "at (" << column << ", " << row << ")";
            if (want == U' ') continue;
            ASSERT_TRUE(got.fg.has_value()) << "at (" << column << ", " << row << ")";
            EXPECT_EQ(static_cast<int>(*got.fg),
                      std::stoi(std::string(1, colours.at(c)), nullptr, 16))
                << "colour at (" << column << ", " << row << ")";
        }
    }
}

class EndToEndScreen : public ::testing::TestWithParam<screen_case> {};

// Standard output and error are pipes: the screen as plain text, the report
// on its own stream.
TEST_P(EndToEndScreen, LeavesThePlainTextScreen) {
    const screen_case& c = GetParam();
    scratch_dir dir;
    c.prepare(dir);

    const auto result = run_quendix(dir.path(), c.args);

    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, screen_of(c, false).plain());
    EXPECT_EQ(result.err, c.report.empty() ? "" : utf8(c.report) + "\n");
    if (c.check) c.check(dir);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EndToEndScreen, ::testing::ValuesIn(screen_cases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace quendix::testing
