// Windows: another program of the board holds USERINFO.DAT open. Whatever it
// shares, the file cannot be replaced meanwhile: the run waits for it, up to
// ten seconds, and then stops before any file is deleted or made.
#include "e2e/e2e_support.hpp"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>

namespace quendix::e2e {
namespace {

using testing::scratch_dir;
using clock_type = std::chrono::steady_clock;

struct held_case {
    const char* name;
    // What the holder lets others do: r read, w write, d delete, - nothing.
    const char* sharing;
    // "always", or the milliseconds after which the holder lets go.
    const char* hold;
};

void PrintTo(const held_case& c, std::ostream* os) {
    *os << c.name;
}

std::string windows_path(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

testing::run_result run_held(const scratch_dir& dir, const held_case& c,
                             const std::vector<std::string>& args = {"V-SYSOP", "45"}) {
    std::vector<std::string> argv = testing::quendix_command();
    argv.back() = QUENDIX_FILE_HOLDER;
    argv.insert(argv.end(), {c.sharing, "USERINFO.DAT", c.hold, windows_path(QUENDIX_BINARY)});
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::run_process(dir.path(), argv);
}

const std::string old_backup = "an older backup\r\n";

class WindowsHeldUserFile : public ::testing::TestWithParam<held_case> {};

TEST_P(WindowsHeldUserFile, WaitsThenStopsWithTheFilesAsTheyWere) {
    const held_case& c = GetParam();
    scratch_dir dir;
    const std::string original = testing::sample_text();
    dir.write("USERINFO.DAT", original);
    dir.write("USERINFO.BAK", old_backup);

    const auto started = clock_type::now();
    const auto result = run_held(dir, c);
    const auto waited = clock_type::now() - started;

    expected_screen screen;
    put_failure_text(screen, 10,
                     {U"USERINFO.DAT is held open by another program", U"Program Aborting"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, screen.plain());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"USERINFO.BAK", "USERINFO.DAT"}));
    EXPECT_EQ(dir.read("USERINFO.DAT"), original);
    EXPECT_EQ(dir.read("USERINFO.BAK"), old_backup);
    EXPECT_GE(waited, std::chrono::milliseconds(9900));
    EXPECT_LT(waited, std::chrono::seconds(14));
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowsHeldUserFile,
                         ::testing::Values(held_case{"SharingNothing", "-", "always"},
                                           held_case{"SharingReading", "r", "always"},
                                           held_case{"SharingWriting", "w", "always"},
                                           // As the board holds a user's file during a session.
                                           held_case{"SharingReadingAndWriting", "rw", "always"},
                                           // Deletion shared: the replace is refused all the same.
                                           held_case{"SharingDeletion", "d", "always"},
                                           held_case{"SharingReadingAndDeletion", "rd", "always"},
                                           held_case{"SharingEverything", "rwd", "always"}),
                         [](const auto& info) { return std::string(info.param.name); });

class WindowsUserFileLetGo : public ::testing::TestWithParam<held_case> {};

// A holder that lets go within the wait: the run goes on and completes.
TEST_P(WindowsUserFileLetGo, CompletesOnceLetGo) {
    const held_case& c = GetParam();
    scratch_dir dir;
    const std::string original = testing::sample_text();
    dir.write("USERINFO.DAT", original);
    dir.write("USERINFO.BAK", old_backup);

    const auto started = clock_type::now();
    const auto result = run_held(dir, c);
    const auto waited = clock_type::now() - started;

    expected_screen screen;
    put_security_level_report(screen, U"V-USER", U"V-SYSOP");
    put_time_left_report(screen, U"30", U"45");
    put_all_done(screen);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, screen.plain());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dir.read("USERINFO.DAT"), typical_result());
    EXPECT_EQ(dir.read("USERINFO.BAK"), original);
    EXPECT_GE(waited, std::chrono::milliseconds(1500));
    EXPECT_LT(waited, std::chrono::seconds(8));
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowsUserFileLetGo,
                         ::testing::Values(held_case{"SharingReadingAndWriting", "rw", "1500"},
                                           held_case{"SharingEverything", "rwd", "1500"}),
                         [](const auto& info) { return std::string(info.param.name); });

class WindowsHeldUserFileShown : public ::testing::TestWithParam<held_case> {};

// A look reads as the board's other programs do: held open by the board
// with reading shared, the file is shown at once.
TEST_P(WindowsHeldUserFileShown, ShowsWithoutWaiting) {
    const held_case& c = GetParam();
    scratch_dir dir;
    const std::string original = testing::sample_text();
    dir.write("USERINFO.DAT", original);

    const auto started = clock_type::now();
    const auto result = run_held(dir, c, {"--show"});
    const auto waited = clock_type::now() - started;

    expected_screen screen;
    put_shown_values(screen, U"V-USER", U"30");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, screen.plain());
    EXPECT_EQ(dir.names(), std::vector<std::string>{"USERINFO.DAT"});
    EXPECT_EQ(dir.read("USERINFO.DAT"), original);
    EXPECT_LT(waited, std::chrono::seconds(5));
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowsHeldUserFileShown,
                         ::testing::Values(held_case{"SharingReading", "r", "always"},
                                           held_case{"SharingReadingAndWriting", "rw", "always"},
                                           held_case{"SharingEverything", "rwd", "always"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quendix::e2e
