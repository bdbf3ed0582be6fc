// How the command line is sorted into a security level and a time left,
// seen through the user file the run installs and the screen it leaves.
#include "e2e/e2e_support.hpp"

#include <algorithm>
#include <gtest/gtest.h>

namespace quendix::e2e {
namespace {

using testing::run_quendix;
using testing::scratch_dir;

// A command line the run accepts and the values expected from it. The name becomes part of the
// test's name, so it must be unique in the list and made of letters and digits.
struct sorting_case {
    const char* name;
    std::vector<std::string> args;
    // The values the run sets; empty where the line stays as it was.
    run_values values;
};

// GoogleTest finds this through the argument's type and uses it to describe a case in its output;
// without it the struct would be printed as raw bytes.
void PrintTo(const sorting_case& c, std::ostream* os) {
    *os << c.name;
}

// Each case becomes a test of its own, so one wrong sorting does not hide the results of the
// others.
class EndToEndArgumentSorting : public ::testing::TestWithParam<sorting_case> {};

// A value sorted into the wrong kind shows twice: on the screen under the other label, and in the
// installed file on the other line.
TEST_P(EndToEndArgumentSorting, InstallsTheSortedValues) {
    const sorting_case& c = GetParam();
    scratch_dir dir;
    const std::string original = testing::sample_text();
    dir.write("USERINFO.DAT", original);

    const auto result = run_quendix(dir.path(), c.args);

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, completed_run_screen(c.values).plain());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dir.read("USERINFO.DAT"), sample_with(c.values));
    // The files are rotated even when no value is set: a single empty argument still leaves the
    // old text as the backup.
    EXPECT_EQ(dir.read("USERINFO.BAK"), original);
    // The list is exact, so a new file left behind under its own name would fail the test too.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"USERINFO.BAK", "USERINFO.DAT"}));
}

// Digit strings longer than any machine integer: the value mod 65536 is
// decided by the last 16 digits alone, since 10^16 is a multiple of 65536.
// Appends rather than inserting: GCC 12 warns falsely about the insert that
// `"text" + string` inlines at -O3.
std::string joined(std::string head, const std::string& tail) {
    head += tail;
    return head;
}

// 24 leading digits and 16 that read 65536: the remainder is 0, so the argument is a level
// although its number is far from zero.
const std::string forty_digits_zero = "123456789012345678901234"
                                      "0000000000065536";
// One more than the number above: the remainder is 1, which makes it a time.
const std::string forty_digits_one = "123456789012345678901234"
                                     "0000000000065537";

// An unnamed argument is sorted by its leading number modulo 65536: no number or a remainder of 0
// makes a level, anything else a time. So "45min" is a time by its 45, "131072" is 2 * 65536 and a
// level, and "65537" leaves 1 and is a time. The longest values that pass, 24 and 9 characters,
// stand here; one character more is among the refusals. An empty named value also cancels an
// earlier one of its kind: "45" and then "--time=" leaves the time left as it was.
INSTANTIATE_TEST_SUITE_P(
    EndToEnd, EndToEndArgumentSorting,
    ::testing::Values(
        sorting_case{"LevelThenTime", {"V-SYSOP", "45"}, {"V-SYSOP", "45"}},
        sorting_case{"TimeThenLevel", {"45", "V-SYSOP"}, {"V-SYSOP", "45"}},
        sorting_case{"ZeroIsALevel", {"0"}, {"0", ""}},
        sorting_case{"DoubleZeroIsALevel", {"00"}, {"00", ""}},
        sorting_case{"MinusZeroIsALevel", {"-0"}, {"-0", ""}},
        sorting_case{"PlusZeroIsALevel", {"+0"}, {"+0", ""}},
        sorting_case{"LettersBehindDigitsStayInTheTime", {"45min"}, {"", "45min"}},
        sorting_case{"NegativeTimeAsTyped", {"-5"}, {"", "-5"}},
        sorting_case{"SixteenBitWrapToZeroIsALevel", {"65536"}, {"65536", ""}},
        sorting_case{"TwiceSixteenBitWrapIsALevel", {"131072"}, {"131072", ""}},
        sorting_case{"SixteenBitWrapToOneIsATime", {"65537"}, {"", "65537"}},
        sorting_case{"LeadingBlankSkipped", {" 45"}, {"", " 45"}},
        sorting_case{"LeadingTabSkipped", {"\t7"}, {"", "\t7"}},
        sorting_case{"SecondTimeWins", {"10", "20"}, {"", "20"}},
        sorting_case{"SecondLevelWins", {"ABC", "XYZ"}, {"XYZ", ""}},
        sorting_case{"LaterOfEachKindWins", {"10", "ABC", "20", "XYZ"}, {"XYZ", "20"}},
        sorting_case{"LevelOfTwentyFourCharacters",
                     {"ABCDEFGHIJKLMNOPQRSTUVWX"},
                     {"ABCDEFGHIJKLMNOPQRSTUVWX", ""}},
        sorting_case{"TimeOfNineCharacters", {"123456789"}, {"", "123456789"}},
        sorting_case{"OneEmptyArgument", {""}, {"", ""}},
        sorting_case{"AllArgumentsEmpty", {"", ""}, {"", ""}},
        // Named: the kind whatever the leading number.
        sorting_case{"NumericLevelNamed", {"--security=100"}, {"100", ""}},
        sorting_case{"ZeroTimeNamed", {"--time=0"}, {"", "0"}},
        sorting_case{"BothNamedNumbers", {"--time=0", "--security=255"}, {"255", "0"}},
        sorting_case{"LetteredTimeNamed", {"--time=V-SYSOP"}, {"", "V-SYSOP"}},
        sorting_case{"LevelOfTenDigitsNamed", {"--security=1234567890"}, {"1234567890", ""}},
        sorting_case{"NamedLevelBesideAnUnnamedTime", {"45", "--security=100"}, {"100", "45"}},
        // Empty: that value stays, and alone it is a run as `""` is.
        sorting_case{"EmptyNamedTimeAlone", {"--time="}, {"", ""}},
        sorting_case{"EmptyNamedTimeKeepsTheLevel", {"--security=100", "--time="}, {"100", ""}},
        // The last one of a kind wins, named or not.
        sorting_case{"LaterNamedLevelWins", {"--security=10", "--security=20"}, {"20", ""}},
        sorting_case{
            "UnnamedLevelAfterANamedOneWins", {"--security=10", "V-SYSOP"}, {"V-SYSOP", ""}},
        sorting_case{"EmptyNamedTimeAfterATimeLeavesTheTime", {"45", "--time="}, {"", ""}},
        // Not names: "=" missing, or after "--".
        sorting_case{"NameWithoutEqualsIsALevel", {"--time"}, {"--time", ""}},
        sorting_case{"NameAfterTheEndOfOptionsIsALevel", {"--", "--time=45"}, {"--time=45", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

// A command line the run turns down, with the message that must say why.
struct refusal_case {
    const char* name;
    std::vector<std::string> args;
    // The refusal, below the banner; "Program Aborting" follows it.
    std::u32string message;
};

void PrintTo(const refusal_case& c, std::ostream* os) {
    *os << c.name;
}

// This and the next two are patterns for refusal(): they carry only a message, and the name and
// arguments are filled in for each case.
const refusal_case level_too_long{
    "", {}, std::u32string(set_line_of(&run_values::security_level).too_long)};
const refusal_case time_too_long{
    "", {}, std::u32string(set_line_of(&run_values::time_left).too_long)};
// One message serves for three bytes that would not survive being read back: a line feed would
// split the value into two lines and shift those behind it, a carriage return would be dropped,
// and 0x1A would end the data.
const refusal_case line_break{"", {}, U"A new value cannot contain a line break or a Ctrl-Z"};

// Works on a copy, so that the shared pattern keeps its empty name and arguments for the next
// case.
refusal_case refusal(const char* name, std::vector<std::string> args, const refusal_case& kind) {
    refusal_case c = kind;
    c.name = name;
    c.args = std::move(args);
    return c;
}

// Holds no report row, since a refused run never gets as far as reading a line.
expected_screen refusal_screen(const refusal_case& c) {
    expected_screen screen;
    put_failure_text(screen, 10, {c.message, U"Program Aborting"});
    return screen;
}

// Both tests below run for each case, once with a user file present and once in an empty
// directory.
class EndToEndArgumentRefusal : public ::testing::TestWithParam<refusal_case> {};

TEST_P(EndToEndArgumentRefusal, TouchesNoFile) {
    const refusal_case& c = GetParam();
    scratch_dir dir;
    const std::string original = testing::sample_text();
    dir.write("USERINFO.DAT", original);

    const auto result = run_quendix(dir.path(), c.args);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, refusal_screen(c).plain());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dir.read("USERINFO.DAT"), original);
    // Neither a backup nor a new file may appear, not even one with the old content.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"USERINFO.DAT"});
}

// The arguments are judged before the user file is looked for.
TEST_P(EndToEndArgumentRefusal, ComesBeforeTheMissingFileMessage) {
    // No user file is written here on purpose: a run that opened it first would show the "Cannot
    // open" message instead of the refusal.
    const refusal_case& c = GetParam();
    scratch_dir dir;

    const auto result = run_quendix(dir.path(), c.args);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, refusal_screen(c).plain());
    EXPECT_TRUE(dir.names().empty());
}

// Where an argument is too long for both kinds, the message tells how it was sorted:
// forty_digits_zero gets the level's, forty_digits_one the time's. A name can turn a good value
// into a refused one: "0000000000" alone is a level and its ten characters fit, but as a named
// time it exceeds nine. A later value does not excuse an earlier one: "--time=1234567890" is
// refused although "--time=45" follows.
INSTANTIATE_TEST_SUITE_P(
    EndToEnd, EndToEndArgumentRefusal,
    ::testing::Values(
        refusal("LevelOfTwentyFiveCharacters", {"ABCDEFGHIJKLMNOPQRSTUVWXY"}, level_too_long),
        refusal("TimeOfTenCharacters", {"1234567890"}, time_too_long),
        refusal("LongArgumentAfterAGoodOne", {"V-SYSOP", "45", "1234567890"}, time_too_long),
        // 10^39 as a saturated machine integer would be non-zero: a time.
        refusal("FortyDigitsPowerOfTenIsALevel", {joined("1", std::string(39, '0'))},
                level_too_long),
        refusal("FortyDigitsZeroModuloIsALevel", {forty_digits_zero}, level_too_long),
        refusal("FortyDigitsOneModuloIsATime", {forty_digits_one}, time_too_long),
        refusal("NegativeFortyDigitsZeroModuloIsALevel", {joined("-", forty_digits_zero)},
                level_too_long),
        refusal("FortyNinesIsATime", {std::string(40, '9')}, time_too_long),
        refusal("LineFeedInALevel", {"V-\nSYSOP"}, line_break),
        refusal("LineFeedInATime", {"45\n"}, line_break),
        refusal("CarriageReturnInATime", {"4\r5"}, line_break),
        refusal("CtrlZAlone", {"\x1a"}, line_break),
        refusal("CtrlZBehindAGoodArgument", {"V-SYSOP", "V-\x1a"}, line_break),
        // A named value has its kind's limit, whatever it looks like.
        refusal("NamedLevelOfTwentyFiveCharacters", {"--security=1234567890123456789012345"},
                level_too_long),
        refusal("NamedTimeOfTenCharacters", {"--time=ABCDEFGHIJ"}, time_too_long),
        refusal("NamedTimeOfTenDigitsZero", {"--time=0000000000"}, time_too_long),
        refusal("LineFeedInANamedLevel", {"--security=V-\nSYSOP"}, line_break),
        refusal("EarlierNamedValueTooLong", {"--time=1234567890", "--time=45"}, time_too_long)),
    [](const auto& info) { return std::string(info.param.name); });

// The .BAT file the manual shows: an empty %2 leaves the time left, and a
// level that is a number is set as one.
TEST(EndToEndBatchFile, NamedValuesFromItsArguments) {
    if (!testing::windows_build()) GTEST_SKIP() << "a .BAT file needs the Windows build";
    scratch_dir dir;
    const std::string original = testing::sample_text();
    dir.write("USERINFO.DAT", original);
    // The path is given a drive and backslashes, /a/b becoming Z:\a\b, since cmd can take a
    // forward slash for the start of a switch.
    std::string program = "Z:" + std::string(QUENDIX_BINARY);
    std::replace(program.begin(), program.end(), '/', '\\');
    // Both output streams of the program go to the log, so the batch run itself prints nothing
    // unless the status is 1 or higher. The ECHO would then show up in the output that the checks
    // below expect to be empty.
    dir.write("SETUSER.BAT", "@ECHO OFF\r\n" + program +
                                 " --security=%1 --time=%2 >> LOG.TXT 2>&1\r\n"
                                 "IF ERRORLEVEL 1 ECHO quendix failed\r\n");
    // The last word of the usual command gives way to cmd, which runs the batch file; any words
    // before it stay.
    const auto run_batch = [&](std::vector<std::string> args) {
        std::vector<std::string> argv = testing::quendix_command();
        argv.back() = "cmd";
        argv.insert(argv.end(), {"/c", "SETUSER.BAT"});
        argv.insert(argv.end(), args.begin(), args.end());
        return testing::run_process(dir.path(), argv);
    };

    // With one argument %2 expands to nothing and the program gets "--time=", which leaves the
    // time left alone.
    const auto first = run_batch({"100"});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, "");
    std::vector<std::string> lines = sample_lines();
    lines[11] = "100";
    EXPECT_EQ(dir.read("USERINFO.DAT"), dos_lines(lines));

    // Starts from the file the first run installed. Without its name the 0 would be taken for a
    // level and replace the 255.
    const auto second = run_batch({"255", "0"});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "");
    lines[11] = "255";
    lines[7] = "0";
    EXPECT_EQ(dir.read("USERINFO.DAT"), dos_lines(lines));

    // The first screen has no time left report, because that line was only copied. The second
    // shows 100 as the old level, which proves that it read the first run's result.
    expected_screen one;
    put_security_level_report(one, U"V-USER", U"100");
    put_all_done(one);
    expected_screen two;
    put_security_level_report(two, U"100", U"255");
    put_time_left_report(two, U"30", U"0");
    put_all_done(two);
    // The batch file appends with >>, so the log holds both screens in the order of the runs.
    EXPECT_EQ(dir.read("LOG.TXT"), one.plain() + two.plain());
}

} // namespace
} // namespace quendix::e2e
