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

class SignalMidway : public ::testing::TestWithParam<int> {};

TEST_P(SignalMidway, LeavesNoNewFile) {
    QUENDIX_POSIX_ONLY("these signals are POSIX's");
    scratch_dir dir;
    {
        // Line 3 of 400 MB: the copy takes long enough to be caught in it.
        std::ofstream out(dir / "USERINFO.DAT", std::ios::binary);
        out << "line 1\nline 2\n";
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 400; ++i) out << block;
        out << "\n";
        for (int i = 4; i <= 18; ++i) out << "line " << i << "\n";
    }
    const auto before = std::filesystem::file_size(dir / "USERINFO.DAT");

    run_result result;
    // In a session of its own, so that the signal is the run's alone.
    std::jthread run([&] { result = run_quendix(dir.path(), {"V-SYSOP", "45"}, {"setsid"}); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto copied = [&] {
        std::error_code error;
        const auto size = std::filesystem::file_size(dir / "USERINFO.NEW", error);
        return !error && size >= (50u << 20);
    };
    while (!copied() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(copied());
    // Only this test's run: others run the same command at the same time.
    const std::vector<pid_t> in_dir = processes_in(dir.path());
    ASSERT_FALSE(in_dir.empty());
    for (const pid_t pid : in_dir) ASSERT_EQ(kill(pid, GetParam()), 0);
    run.join();

    EXPECT_EQ(result.status, 128 + GetParam());
    EXPECT_FALSE(dir.exists("USERINFO.NEW"));
    EXPECT_FALSE(dir.exists("USERINFO.BAK"));
    EXPECT_EQ(std::filesystem::file_size(dir / "USERINFO.DAT"), before);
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
