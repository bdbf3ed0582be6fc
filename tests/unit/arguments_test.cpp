/*
 * Checks in tables how command-line arguments become a request and new values. read_command_line()
 * picks out the options and returns the rest in order, with a kind where one was named;
 * sort_arguments() then settles the kind of the others by leading_number() and returns one text
 * per kind, or a refusal. The tests take the number rule first, then sorting, then refusals, and
 * last the reading step by itself.
 */
#include "driver/arguments.hpp"

#include <gtest/gtest.h>

using namespace quendix;

namespace {

// The values of a command line as the run sorts them.
sorted_arguments sorted_values(const std::vector<std::string_view>& args) {
    // Runs both steps but drops the request, so an option such as --help in a row would vanish
    // here unnoticed.
    return sort_arguments(read_command_line(args).values);
}

} // namespace

// The number is taken modulo 65536 after optional white space and at most one sign, and ends at
// the first character that is not a digit. Text without a leading number gives 0, the same as a
// real zero.
TEST(Arguments, LeadingNumberAsSixteenBitValue) {
    struct row {
        const char* text;
        std::uint16_t value;
    };
    // Worked values: -5 is 65536 - 5 = 65531, and 65537 is 65536 + 1, so 1. The inputs past 2^32
    // and 2^64 tell a true modulo from a reading that saturates or stops at a wider type's limit.
    const row cases[] = {
        {"45", 45},
        {"45min", 45},
        {"V-SYSOP", 0},
        {"", 0},
        {"0", 0},
        {"00", 0},
        {"-0", 0},
        {"+0", 0},
        {"-5", 65531},
        {"+7", 7},
        {" \t\n\v\f\r12", 12},
        {"+-3", 0},
        {"- 3", 0},
        {"65535", 65535},
        {"65536", 0},
        {"65537", 1},
        {"-65536", 0},
        {"131072", 0},
        {"4294967296", 0}, // 2^32: a 32-bit reading would wrap to 0 as well
        {"4294967297", 1},
        {"18446744073709551616", 0}, // 2^64, far past any integer type
        {"18446744073709551617", 1},
        {"000000000000000000000000000000000000000045", 45},
        {"12a34", 12},
    };
    for (const auto& c : cases) EXPECT_EQ(leading_number(c.text), c.value) << '"' << c.text << '"';
}

// An unnamed value is a time left if its leading number is not zero, otherwise a security level.
// So "-5" (65531) is a time, while "65536" (0) and the empty string are levels; that is why an
// empty last argument replaces V-SYSOP.
TEST(Arguments, SortedByKindLastOneWins) {
    struct row {
        std::vector<std::string_view> args;
        const char* security_level;
        const char* time_left;
    };
    const row cases[] = {
        {{"V-SYSOP", "45"}, "V-SYSOP", "45"},
        {{"45", "V-SYSOP"}, "V-SYSOP", "45"},
        {{"0"}, "0", ""},
        {{"-5"}, "", "-5"},
        {{"45min"}, "", "45min"},
        {{"65536"}, "65536", ""},
        {{"10", "20"}, "", "20"},
        {{"A", "B"}, "B", ""},
        {{"", ""}, "", ""},
        {{"V-SYSOP", ""}, "", ""},
        // Named: the kind whatever the leading number.
        {{"--security=100"}, "100", ""},
        {{"--security=100", "--time=0"}, "100", "0"},
        {{"--time=0", "--security=100"}, "100", "0"},
        {{"--time=V-SYSOP"}, "", "V-SYSOP"},
        {{"--security=-5", "--time=65536"}, "-5", "65536"},
        {{"--security="}, "", ""},
        // An empty named value leaves only its own kind as it is.
        {{"--security=100", "--time="}, "100", ""},
        {{"45", "--time="}, "", ""},
        // The last one of a kind wins, named or not.
        {{"--security=10", "--security=20"}, "20", ""},
        {{"--security=10", "V-SYSOP"}, "V-SYSOP", ""},
        {{"V-SYSOP", "--security=10"}, "10", ""},
        {{"--time=5", "45"}, "", "45"},
        {{"--security==", "--time=="}, "=", "="},
        {{"--security=--time=5"}, "--time=5", ""},
        // Without "=", in other letters, or after "--": values sorted as ever.
        {{"--security", "--time"}, "--time", ""},
        {{"--SECURITY=100"}, "--SECURITY=100", ""},
        {{"--", "--security=100"}, "--security=100", ""},
        {{"--", "--time=45"}, "--time=45", ""},
        {{"-security=100"}, "-security=100", ""},
    };
    for (const auto& c : cases) {
        // front() needs at least one element, hence the test. The trace shows just the first
        // argument, so rows that begin alike, such as the two with V-SYSOP before "45" and before
        // "", are told apart by their expected values.
        SCOPED_TRACE(c.args.empty() ? "" : c.args.front());
        const auto sorted = sorted_values(c.args);
        // Both kinds are compared in each row, so a value that lands in the wrong one fails twice.
        // A kind given as empty and a kind not given both read as "" here.
        EXPECT_EQ(sorted.refusal, "");
        EXPECT_EQ(sorted.values[line_kind::security_level], c.security_level);
        EXPECT_EQ(sorted.values[line_kind::time_left], c.time_left);
    }
}

TEST(Arguments, TooLongOrLineBreakingValuesAreRefused) {
    // One text at the limit and one just past it for each kind: 24 and 25 characters for a level,
    // 9 and 10 for a time.
    const std::string level24(24, 'S');
    const std::string level25(25, 'S');
    const std::string time9 = "123456789";
    const std::string time10 = "1234567890";
    struct row {
        // Owning strings, unlike the other tables: some arguments are joined with + and a view of
        // such a temporary would dangle.
        std::vector<std::string> args;
        std::string_view refusal;
    };
    const std::string_view long_level = "A security level can have at most 24 characters\n";
    const std::string_view long_time = "A time left can have at most 9 characters\n";
    const std::string_view breaks = "A new value cannot contain a line break or a Ctrl-Z\n";
    // The kind is settled before the length is judged. Unnamed, 1234567890 is 722 modulo 65536, so
    // a time and one character too long; named as a security level, the same ten digits pass. No
    // row has both a length and a line-break fault, so which refusal would come first is left
    // open.
    const row cases[] = {
        {{level24, time9}, ""},
        {{level25}, long_level},
        {{time10}, long_time},
        // A long digit string whose value is zero is a security level.
        {{"0000000000"}, ""},
        {{"0000000000000000000000000"}, long_level},
        // Refused even when a later argument of the kind would replace it.
        {{level25, "V-SYSOP"}, long_level},
        {{"45\n"}, breaks},
        {{"V\rX"}, breaks},
        {{"V\x1a"}, breaks},
        // A named value has the limit of its kind, whatever it looks like.
        {{"--security=" + level24}, ""},
        {{"--security=" + level25}, long_level},
        {{"--security=1234567890"}, ""},
        {{"--time=" + time9}, ""},
        {{"--time=" + time10}, long_time},
        {{"--time=ABCDEFGHIJ"}, long_time},
        {{"--time=4\n5"}, breaks},
        {{"--security=\x1a"}, breaks},
        {{"--time=" + time10, "--time=45"}, long_time},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sorted_values({c.args.begin(), c.args.end()}).refusal, c.refusal)
            << c.args.front();
}

// A value to be sorted, and values named by their kind.
value_argument unnamed(std::string_view text) {
    // No kind: read_command_line() leaves the choice to sort_arguments(), even for text that looks
    // like a number.
    return {std::nullopt, text};
}
value_argument level(std::string_view text) {
    return {line_kind::security_level, text};
}
value_argument minutes(std::string_view text) {
    return {line_kind::time_left, text};
}

// Options count up to the first "--", which is itself dropped; a second one is an ordinary value.
// Values are returned next to any request, so {"45", "-h"} asks for help and still holds 45.
TEST(Arguments, OptionsBeforeTheFirstEndOfOptions) {
    struct row {
        std::vector<std::string_view> args;
        request what;
        std::vector<value_argument> values;
    };
    // The last row gathers near misses: other letter case, shortened names, a lone "-", "--time"
    // without "=". They come back as unnamed values, not as errors.
    const row cases[] = {
        {{}, request::values, {}},
        {{"V-SYSOP", "45"}, request::values, {unnamed("V-SYSOP"), unnamed("45")}},
        {{"--help"}, request::help, {}},
        {{"45", "-h"}, request::help, {unnamed("45")}},
        {{"-?"}, request::help, {}},
        {{"/?"}, request::help, {}},
        {{"--version"}, request::version, {}},
        {{"--show"}, request::show, {}},
        // Help over the version over the look, in any order.
        {{"--version", "--help"}, request::help, {}},
        {{"--help", "--version"}, request::help, {}},
        {{"--show", "--version"}, request::version, {}},
        {{"--version", "--show"}, request::version, {}},
        {{"--show", "-h"}, request::help, {}},
        {{"-h", "--show"}, request::help, {}},
        {{"--show", "--version", "/?"}, request::help, {}},
        {{"--"}, request::values, {}},
        {{"--", "--help", "45"}, request::values, {unnamed("--help"), unnamed("45")}},
        {{"--", "--version"}, request::values, {unnamed("--version")}},
        {{"--", "--show"}, request::values, {unnamed("--show")}},
        {{"--show", "--"}, request::show, {}},
        {{"--show", "--", ""}, request::show, {unnamed("")}},
        {{"--show", "--time="}, request::show, {minutes("")}},
        {{"--version", "--", "-h"}, request::version, {unnamed("-h")}},
        {{"A", "--", "--", "B"}, request::values, {unnamed("A"), unnamed("--"), unnamed("B")}},
        {{"--security=100", "--time=0", "V"},
         request::values,
         {level("100"), minutes("0"), unnamed("V")}},
        {{"--time=", "--security="}, request::values, {minutes(""), level("")}},
        {{"-x", "-5", "--HELP", "-help", "--ver", "/h", "-", "", "--SHOW", "--show=1", "--time"},
         request::values,
         {unnamed("-x"), unnamed("-5"), unnamed("--HELP"), unnamed("-help"), unnamed("--ver"),
          unnamed("/h"), unnamed("-"), unnamed(""), unnamed("--SHOW"), unnamed("--show=1"),
          unnamed("--time")}},
    };
    for (const auto& c : cases) {
        const command_line line = read_command_line(c.args);
        std::string shown;
        // An empty argument shows up in the message as just its extra space.
        for (auto a : c.args) (shown += a) += ' ';
        EXPECT_EQ(line.what, c.what) << shown;
        // Equal means the same count, order, kinds and texts. A failure prints the command line
        // but not the two lists.
        EXPECT_TRUE(line.values == c.values) << shown;
    }
}
