// Help, the version and "--": the options answer without touching the
// directory, and "--" turns everything behind it into values. Help wins over
// the version, and both over "--show".
#include "e2e/e2e_support.hpp"

#include <gtest/gtest.h>

namespace quendix::e2e {
namespace {

using testing::error_text;
using testing::run_quendix;
using testing::scratch_dir;
using testing::windows_build;

enum class outcome {
    help,    // the usage screen and the options, status 0
    usage,   // the usage screen, status 1
    version, // one line, status 0
    run,     // a completed run with the values below
};

struct option_case {
    const char* name;
    std::vector<std::string> args;
    outcome expected;
    // For a run: the values it sets; empty where the line stays.
    run_values values = {};
};

void PrintTo(const option_case& c, std::ostream* os) {
    *os << c.name;
}

std::string usage_screen(outcome expected) {
    expected_screen screen;
    put_usage(screen);
    if (expected == outcome::help) put_options(screen);
    return screen.plain();
}

const std::string old_backup = "an older backup\r\n";

class EndToEndOptions : public ::testing::TestWithParam<option_case> {};

// The user file and an older backup in place: an option leaves both and
// the directory as they were; values behind "--" make a normal run.
TEST_P(EndToEndOptions, AnswersOrRuns) {
    const option_case& c = GetParam();
    scratch_dir dir;
    const std::string original = testing::sample_text();
    dir.write("USERINFO.DAT", original);
    dir.write("USERINFO.BAK", old_backup);

    const auto result = run_quendix(dir.path(), c.args);

    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"USERINFO.BAK", "USERINFO.DAT"}));
    switch (c.expected) {
    case outcome::help:
    case outcome::usage:
        EXPECT_EQ(result.status, c.expected == outcome::help ? 0 : 1);
        EXPECT_EQ(result.out, usage_screen(c.expected));
        break;
    case outcome::version:
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "quendix 1.1\n");
        break;
    case outcome::run: {
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, completed_run_screen(c.values).plain());
        EXPECT_EQ(dir.read("USERINFO.DAT"), sample_with(c.values));
        EXPECT_EQ(dir.read("USERINFO.BAK"), original);
        return;
    }
    }
    EXPECT_EQ(dir.read("USERINFO.DAT"), original);
    EXPECT_EQ(dir.read("USERINFO.BAK"), old_backup);

    // Without a user file an option answers the same, and nothing is made.
    scratch_dir empty;
    const auto bare = run_quendix(empty.path(), c.args);
    EXPECT_EQ(bare.status, result.status);
    EXPECT_EQ(bare.out, result.out);
    EXPECT_EQ(bare.err, "");
    EXPECT_TRUE(empty.names().empty());
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, EndToEndOptions,
    ::testing::Values(
        option_case{"LongHelp", {"--help"}, outcome::help},
        option_case{"ShortHelp", {"-h"}, outcome::help},
        option_case{"QuestionHelp", {"-?"}, outcome::help},
        option_case{"SlashQuestionHelp", {"/?"}, outcome::help},
        option_case{"LongHelpAmongValues", {"V-SYSOP", "--help", "45"}, outcome::help},
        option_case{"ShortHelpLast", {"V-SYSOP", "45", "-h"}, outcome::help},
        option_case{"QuestionHelpFirst", {"-?", "V-SYSOP"}, outcome::help},
        option_case{"SlashQuestionHelpAmongValues", {"45", "/?", "V-SYSOP"}, outcome::help},
        // Help before a refused value: nothing is judged.
        option_case{"HelpBeforeAValueTooLong", {"--help", std::string(30, 'S')}, outcome::help},
        option_case{"HelpWinsOverTheVersion", {"--version", "-h"}, outcome::help},
        option_case{"HelpBeforeTheEndOfOptions", {"-h", "--", "V-SYSOP"}, outcome::help},
        option_case{"Version", {"--version"}, outcome::version},
        option_case{"VersionAmongValues", {"V-SYSOP", "--version", "45"}, outcome::version},
        option_case{"VersionBeforeTheEndOfOptions", {"--version", "--", "-h"}, outcome::version},
        // A look is not taken when help or the version is asked for, and the
        // values beside it are not judged.
        option_case{"HelpWinsOverTheLook", {"--show", "--help"}, outcome::help},
        option_case{"HelpWinsOverTheLookWithValues", {"-h", "--show", "V-SYSOP"}, outcome::help},
        option_case{"VersionWinsOverTheLook", {"--show", "--version"}, outcome::version},
        option_case{"VersionWinsOverTheLookWithValues",
                    {"--version", "--show", "--time=45"},
                    outcome::version},
        option_case{"HelpWinsOverAll", {"--show", "--version", "/?"}, outcome::help},
        option_case{"EndOfOptionsAlone", {"--"}, outcome::usage},
        option_case{
            "HelpAfterTheEndOfOptions", {"--", "--help", "45"}, outcome::run, {"--help", "45"}},
        option_case{"VersionAfterTheEndOfOptions",
                    {"45", "--", "--version"},
                    outcome::run,
                    {"--version", "45"}},
        option_case{"SlashQuestionAfterTheEndOfOptions", {"--", "/?"}, outcome::run, {"/?", ""}},
        // Only the first "--" ends the options; a second one is a value.
        option_case{"SecondEndOfOptionsIsAValue", {"--", "--"}, outcome::run, {"--", ""}},
        // Spelled like options but none of them: values, as ever.
        option_case{"DashLetterIsALevel", {"-x"}, outcome::run, {"-x", ""}},
        option_case{"DashNumberIsATime", {"-5"}, outcome::run, {"", "-5"}},
        option_case{"CapitalHelpIsALevel", {"--HELP"}, outcome::run, {"--HELP", ""}},
        option_case{"HelpWithSuffixIsALevel", {"--helpme"}, outcome::run, {"--helpme", ""}},
        option_case{"VersionWithValueIsALevel", {"--version=1"}, outcome::run, {"--version=1", ""}},
        option_case{
            "ShowAfterTheEndOfOptionsIsALevel", {"--", "--show"}, outcome::run, {"--show", ""}},
        option_case{"ShowWithValueIsALevel", {"--show=1"}, outcome::run, {"--show=1", ""}},
        option_case{"CapitalShowIsALevel", {"--SHOW"}, outcome::run, {"--SHOW", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

// A version line that cannot be written ends in a failure that says why,
// and touches nothing either.
TEST(EndToEndOptionsVersion, UnwritableOutputSaysWhy) {
    struct unwritable {
        const char* redirection;
        std::string reason;
    };
    std::vector<unwritable> cases{
        {">/dev/full", error_text("No space left on device", "Disk full.")}};
    // Wine gives a closed standard output a console of its own.
    if (!windows_build()) cases.push_back({">&-", "Bad file descriptor"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.redirection);
        scratch_dir dir;
        const auto result =
            run_quendix(dir.path(), {"--version"},
                        {"sh", "-c", std::string("exec \"$@\" ") + c.redirection, "sh"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "quendix: " + c.reason + "\n");
        EXPECT_TRUE(dir.names().empty());
    }
}

} // namespace
} // namespace quendix::e2e
