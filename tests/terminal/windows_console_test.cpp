// The Windows build in a Windows console (Wine's, on a pseudo-terminal): the
// colours the console starts in are the program's start-up colours, the
// screen is drawn in black around them, and every ending gives them back.
// A probe started in the console sets the colours first and reads the
// console back after the run.
#include "support/command_under_test.hpp"
#include "support/sample.hpp"
#include "support/scratch_dir.hpp"
#include "terminal/pty_run.hpp"
#include "terminal/vterm_screen.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace quendix::testing;

// The probe's findings: "status 0", "attribute 1E", "cursor 1 22",
// "cell 20 5 09", keyed by all but their last word.
std::map<std::string, std::string> read_findings(const std::filesystem::path& file) {
    std::map<std::string, std::string> findings;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const auto cut = line.rfind(' ');
        if (cut != std::string::npos) findings[line.substr(0, cut)] = line.substr(cut + 1);
    }
    return findings;
}

std::string windows_path(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

std::string hex(unsigned attribute) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", attribute);
    return text;
}

enum class user_file { sample, missing, directory };

// Runs quendix.exe under the probe in a console wider and taller than our
// screen, so that cells outside it show too; optionally with a file held
// open, or with "--lock-folder" the folder's lock held as another run would.
// The bytes Wine sent to the terminal are kept in `shown` when asked for.
std::map<std::string, std::string> run_probe(const scratch_dir& dir, unsigned attribute,
                                             const std::vector<std::string>& args,
                                             const std::string& held = "",
                                             std::string* shown = nullptr) {
    std::vector<std::string> argv = quendix_command();
    argv.back() = QUENDIX_CONSOLE_PROBE;
    argv.insert(argv.end(), {hex(attribute), "probe.txt"});
    if (held == "--lock-folder" || held == "--break-while-waiting")
        argv.push_back(held);
    else if (!held.empty())
        argv.insert(argv.end(), {"--hold", held});
    argv.push_back(windows_path(QUENDIX_BINARY));
    argv.insert(argv.end(), args.begin(), args.end());
    const pty_run_result run = run_on_pty(dir.path(), argv, 100, 30);
    if (shown != nullptr) *shown = run.bytes;
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0) << "the probe failed";
    return read_findings(dir / "probe.txt");
}

struct console_case {
    const char* name;
    unsigned attribute;
    std::vector<std::string> args;
    user_file file;
    std::string status;
    std::string prompt_row;
};

void PrintTo(const console_case& c, std::ostream* os) {
    *os << c.name;
}

class WindowsConsole : public ::testing::TestWithParam<console_case> {};

TEST_P(WindowsConsole, StartsInTheConsoleColoursAndGivesThemBack) {
    const console_case& c = GetParam();
    scratch_dir dir;
    if (c.file == user_file::sample) dir.write("USERINFO.DAT", sample_text());
    if (c.file == user_file::directory) std::filesystem::create_directory(dir / "USERINFO.DAT");

    const auto found = run_probe(dir, c.attribute, c.args);
    const std::string start = hex(c.attribute);
    // Our screen is cleared to black under the start's foreground; bit 7,
    // blink to DOS, would make the console's background bright.
    const std::string cleared = hex(c.attribute & 0x0F);
    const std::map<std::string, std::string> expected = {
        {"status", c.status},
        {"attribute", start},
        {"cursor 1", c.prompt_row},
        {"cell 1 1", cleared},
        {"cell 80 11", cleared},
        // From the prompt's row down the colours of the start again.
        {"cell 80 25", start},
        {"cell 20 5", "09"},                            // the banner's frame, light blue on black
        {"cell 35 20", c.status == "0" ? "0B" : start}, // "All Done!", light cyan
        {"cell 81 1", start},
        {"cell 1 26", start},
    };
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WindowsConsole,
    ::testing::Values(
        console_case{"TypicalRunGrey", 0x07, {"V-SYSOP", "45"}, user_file::sample, "0", "22"},
        console_case{
            "TypicalRunYellowOnBlue", 0x1E, {"V-SYSOP", "45"}, user_file::sample, "0", "22"},
        console_case{
            "TypicalRunOnBrightWhite", 0xF0, {"V-SYSOP", "45"}, user_file::sample, "0", "22"},
        console_case{"UsageYellowOnBlue", 0x1E, {}, user_file::sample, "1", "18"},
        console_case{"MissingFileOnBrightWhite", 0xF0, {"V-SYSOP"}, user_file::missing, "1", "14"},
        // The report goes through the same console and the screen follows it.
        console_case{"FailedOpenYellowOnBlue", 0x1E, {"V-SYSOP"}, user_file::directory, "1", "15"}),
    [](const auto& info) { return std::string(info.param.name); });

// Wine's console holds no more rows than its window, so the lines the
// program pushes up leave it; Wine passes them on to the terminal, whose
// scrollback keeps them.
TEST(WindowsConsoleScrollback, EarlierLinesReachTheTerminalsScrollback) {
    scratch_dir dir;
    dir.write("USERINFO.DAT", sample_text());
    std::string bytes;
    const auto found = run_probe(dir, 0x07, {"V-SYSOP", "45"}, "", &bytes);
    EXPECT_EQ(found.at("status"), "0");
    vterm_screen term(100, 30);
    term.feed(bytes);
    const std::vector<std::string>& lines = term.scrollback();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "earlier 1");
    EXPECT_EQ(lines[1], "earlier 2");
    EXPECT_EQ(lines[2], "earlier 3");
    EXPECT_LE(lines.size(), 3u + 30u);
}

// Another program of the board holding a file open, as Windows programs do,
// without letting it be deleted or replaced: the run stops and the user file
// stays whole. A held user file is waited for first, and nothing is made.
struct held_case {
    const char* name;
    const char* held;
    bool old_backup;
};

void PrintTo(const held_case& c, std::ostream* os) {
    *os << c.name;
}

class WindowsHeldFile : public ::testing::TestWithParam<held_case> {};

TEST_P(WindowsHeldFile, StopsTheRunAndKeepsTheUserFile) {
    const held_case& c = GetParam();
    scratch_dir dir;
    const std::string original = sample_text();
    dir.write("USERINFO.DAT", original);
    if (c.old_backup) dir.write("USERINFO.BAK", "an older backup\r\n");

    const auto found = run_probe(dir, 0x07, {"V-SYSOP", "45"}, c.held);

    EXPECT_EQ(found.at("status"), "1");
    EXPECT_EQ(found.at("attribute"), "07");
    EXPECT_EQ(dir.read("USERINFO.DAT"), original);
    // A failed run's new file goes with it.
    EXPECT_FALSE(dir.exists("USERINFO.NEW"));
    if (c.held == std::string("USERINFO.DAT"))
        EXPECT_FALSE(dir.exists("USERINFO.BAK"));
    else
        EXPECT_EQ(dir.read("USERINFO.BAK"), "an older backup\r\n");
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowsHeldFile,
                         ::testing::Values(
                             // The user file cannot be replaced.
                             held_case{"UserFileHeld", "USERINFO.DAT", false},
                             // The deletion of the old backup is refused.
                             held_case{"OldBackupHeld", "USERINFO.BAK", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another run holds the folder: the banner and the waiting line are in the
// console while the run waits, in their colours; once the other run lets
// go, the run completes and its screen is as ever.
TEST(WindowsConsoleWait, BannerAndWaitingLineWhileAnotherRunHoldsTheFolder) {
    scratch_dir dir;
    dir.write("USERINFO.DAT", sample_text());
    const auto found = run_probe(dir, 0x07, {"V-SYSOP", "45"}, "--lock-folder");
    EXPECT_EQ(found.at("waiting text"), "USERINFO.DAT_is_being_changed_by_another_run,_waiting");
    EXPECT_EQ(found.at("waiting cell 20 12"), "0E"); // yellow on black
    EXPECT_EQ(found.at("waiting cell 32 12"), "0F"); // white on black
    EXPECT_EQ(found.at("waiting cell 30 6"), "0E");  // the banner's title
    EXPECT_EQ(found.at("status"), "0");
    EXPECT_EQ(found.at("attribute"), "07");
    EXPECT_EQ(found.at("cell 35 20"), "0B"); // "All Done!"
    EXPECT_EQ(dir.read("USERINFO.DAT"), typical_result());
}

// Ctrl-C while the run waits for another run: the run ends at once, the
// console in the colours it started in, and nothing is touched.
TEST(WindowsConsoleWait, CtrlCWhileWaitingGivesTheColoursBack) {
    scratch_dir dir;
    dir.write("USERINFO.DAT", sample_text());
    const auto found = run_probe(dir, 0x1E, {"V-SYSOP", "45"}, "--break-while-waiting");
    EXPECT_EQ(found.at("waiting text"), "USERINFO.DAT_is_being_changed_by_another_run,_waiting");
    // Ended by the break, whose status is Wine's own: 0 here, where Windows
    // gives STATUS_CONTROL_C_EXIT.
    EXPECT_NE(found.at("status"), "1");
    EXPECT_EQ(found.at("attribute"), "1E");
    EXPECT_EQ(found.at("cell 1 26"), "1E");
    EXPECT_EQ(dir.read("USERINFO.DAT"), sample_text());
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"USERINFO.DAT", "probe.txt"}));
}

} // namespace
