#include "driver/arguments.hpp"

#include <gtest/gtest.h>

using namespace quendix;

TEST(Arguments, LeadingNumberAsSixteenBitValue) {
    struct row {
        const char* text;
        std::uint16_t value;
    };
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
    };
    for (const auto& c : cases) {
        const auto sorted = sort_arguments(c.args);
        EXPECT_EQ(sorted.refusal, "");
        EXPECT_EQ(sorted.values[line_kind::security_level], c.security_level);
        EXPECT_EQ(sorted.values[line_kind::time_left], c.time_left);
    }
}

TEST(Arguments, TooLongOrLineBreakingValuesAreRefused) {
    const std::string level24(24, 'S');
    const std::string level25(25, 'S');
    const std::string time9 = "123456789";
    const std::string time10 = "1234567890";
    struct row {
        std::vector<std::string_view> args;
        std::string_view refusal;
    };
    const std::string_view long_level = "A security level can have at most 24 characters\n";
    const std::string_view long_time = "A time left can have at most 9 characters\n";
    const std::string_view breaks = "A new value cannot contain a line break or a Ctrl-Z\n";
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
    };
    for (const auto& c : cases)
        EXPECT_EQ(sort_arguments(c.args).refusal, c.refusal) << c.args.front();
}

TEST(Arguments, OptionsBeforeTheFirstEndOfOptions) {
    struct row {
        std::vector<std::string_view> args;
        request what;
        std::vector<std::string_view> values;
    };
    const row cases[] = {
        {{}, request::values, {}},
        {{"V-SYSOP", "45"}, request::values, {"V-SYSOP", "45"}},
        {{"--help"}, request::help, {"--help"}},
        {{"45", "-h"}, request::help, {"45", "-h"}},
        {{"-?"}, request::help, {"-?"}},
        {{"/?"}, request::help, {"/?"}},
        {{"--version"}, request::version, {"--version"}},
        {{"--version", "--help"}, request::help, {"--version", "--help"}},
        {{"--help", "--version"}, request::help, {"--help", "--version"}},
        {{"--"}, request::values, {}},
        {{"--", "--help", "45"}, request::values, {"--help", "45"}},
        {{"--", "--version"}, request::values, {"--version"}},
        {{"--version", "--", "-h"}, request::version, {"--version", "-h"}},
        {{"A", "--", "--", "B"}, request::values, {"A", "--", "B"}},
        {{"-x", "-5", "--HELP", "-help", "--ver", "/h", "-", ""},
         request::values,
         {"-x", "-5", "--HELP", "-help", "--ver", "/h", "-", ""}},
    };
    for (const auto& c : cases) {
        const command_line line = read_command_line(c.args);
        std::string shown;
        for (auto a : c.args) (shown += a) += ' ';
        EXPECT_EQ(line.what, c.what) << shown;
        EXPECT_EQ(line.values, c.values) << shown;
    }
}
