// A run ended by a signal in the middle of its work takes its unfinished
// new file away with it: the next run would otherwise find it in its way,
// and its blocks stay taken.
#include "support/process.hpp"
#include "support/run_process.hpp"
#include "support/sample.hpp"
#include "support/scratch_dir.hpp"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

using namespace quendix::testing;

namespace {

// Line 3 of 400 MB: the copy takes long enough to be caught in it.
void lay_out_long_user_file(const scratch_dir& dir) {
    std::ofstream out(dir / "USERINFO.DAT", std::ios::binary);
    out << "line 1\nline 2\n";
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 400; ++i) out << block;
    out << "\n";
    for (int i = 4; i <= 18; ++i) out << "line " << i << "\n";
}

// Runs the command (through `wrappers`) and sends `signal` once its copy is
// well under way; what the run did.
run_result signalled_midway(const scratch_dir& dir, int signal,
                            const std::vector<std::string>& wrappers) {
    run_result result;
    std::jthread run([&] { result = run_quendix(dir.path(), {"V-SYSOP", "45"}, wrappers); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto copied = [&] {
        std::error_code error;
        const auto size = std::filesystem::file_size(dir / "USERINFO.NEW", error);
        return !error && size >= (50u << 20);
    };
    while (!copied() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(copied());
    // Only this test's run: others run the same command at the same time.
    const std::vector<pid_t> in_dir = processes_in(dir.path());
    EXPECT_FALSE(in_dir.empty());
    for (const pid_t pid : in_dir) EXPECT_EQ(kill(pid, signal), 0);
    run.join();
    return result;
}

class SignalMidway : public ::testing::TestWithParam<int> {};

TEST_P(SignalMidway, LeavesNoNewFile) {
    QUENDIX_POSIX_ONLY("these signals are POSIX's");
    scratch_dir dir;
    lay_out_long_user_file(dir);
    const auto before = std::filesystem::file_size(dir / "USERINFO.DAT");

    // In a session of its own, so that the signal is the run's alone.
    const run_result result = signalled_midway(dir, GetParam(), {"setsid"});

    EXPECT_EQ(result.status, 128 + GetParam());
    EXPECT_FALSE(dir.exists("USERINFO.NEW"));
    EXPECT_FALSE(dir.exists("USERINFO.BAK"));
    EXPECT_EQ(std::filesystem::file_size(dir / "USERINFO.DAT"), before);
}

// Started by nohup, the run takes no hang-up: it finishes its work.
TEST(SignalIgnoredAtStart, StaysIgnored) {
    QUENDIX_POSIX_ONLY("these signals are POSIX's");
    scratch_dir dir;
    lay_out_long_user_file(dir);
    const auto before = std::filesystem::file_size(dir / "USERINFO.DAT");

    const run_result result = signalled_midway(dir, SIGHUP, {"setsid", "nohup"});

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_FALSE(dir.exists("USERINFO.NEW"));
    EXPECT_EQ(std::filesystem::file_size(dir / "USERINFO.BAK"), before);
    EXPECT_TRUE(dir.exists("USERINFO.DAT"));
}

// The hang-up of a link that drops, Ctrl-\ (SIGQUIT) and the abort that ends an
// exception nothing caught; Ctrl-C and SIGTERM take the same handler.
INSTANTIATE_TEST_SUITE_P(Signals, SignalMidway, ::testing::Values(SIGHUP, SIGQUIT, SIGABRT),
                         [](const auto& info) {
                             return std::string(info.param == SIGHUP    ? "HangUp"
                                                : info.param == SIGQUIT ? "Quit"
                                                                        : "Abort");
                         });

} // namespace
