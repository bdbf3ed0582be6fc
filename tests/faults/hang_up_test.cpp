// A run ended by a signal in the middle of its work takes its unfinished
// new file away with it: the next run would otherwise find it in its way,
// and its blocks stay taken.
#include "strace_injection.hpp"
#include "support/process.hpp"
#include "support/run_process.hpp"
#include "support/sample.hpp"
#include "support/scratch_dir.hpp"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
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

// The signals a process catches (SigCgt) and holds (SigBlk), from its
// status in /proc; none where it is gone.
struct signal_state {
    std::uint64_t caught = 0;
    std::uint64_t held = 0;
};

signal_state signal_state_of(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    signal_state state;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) state.caught = std::stoull(line.substr(7), nullptr, 16);
        if (line.rfind("SigBlk:", 0) == 0) state.held = std::stoull(line.substr(7), nullptr, 16);
    }
    return state;
}

bool named(pid_t pid, const std::string& name) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string seen;
    std::getline(comm, seen);
    return seen == name;
}

// The handlers are set up by catching every ending signal, then ignoring
// again those ignored at start. A hang-up that comes in between, held up
// here by a second's delay after the hang-up's handler is set, is still
// one the run was started to ignore.
TEST(SignalIgnoredAtStart, StaysIgnoredWhileTheHandlersAreSetUp) {
    QUENDIX_REQUIRE_STRACE();
    scratch_dir dir;
    const std::string old_text = sample_text();
    dir.write("USERINFO.DAT", old_text);

    // Which of the run's rt_sigaction calls sets the hang-up's handler, in
    // a run alike that is only slowed down a microsecond at each.
    const file_call set_handler = recorded("rt_sigaction");
    scratch_dir alike;
    alike.write("USERINFO.DAT", old_text);
    scratch_dir record;
    std::vector<std::string> wrappers{"setsid"};
    for (const std::string& word : strace_wrapper_for_unnamed_calls(
             {{set_handler, "delay_exit=1", "1+"}}, (record / "listing").string()))
        wrappers.push_back(word);
    wrappers.push_back("nohup");
    ASSERT_EQ(run_quendix(alike.path(), {"V-SYSOP", "45"}, wrappers).status, 0);
    int call = 0;
    int hang_up_caught = 0;
    std::istringstream lines(record.read("listing").value_or(""));
    for (std::string line; std::getline(lines, line) && hang_up_caught == 0;) {
        if (line.find("rt_sigaction(") == std::string::npos) continue;
        ++call;
        if (line.find("rt_sigaction(SIGHUP, {sa_handler=0x") != std::string::npos)
            hang_up_caught = call;
    }
    // Never caught: nothing can come in between.
    if (hang_up_caught == 0) GTEST_SKIP() << "the hang-up is never caught";

    wrappers = {"setsid"};
    for (const std::string& word : strace_wrapper_for_unnamed_calls(
             {{set_handler, "delay_exit=1000000", std::to_string(hang_up_caught)}}))
        wrappers.push_back(word);
    wrappers.push_back("nohup");
    run_result result;
    std::jthread run([&] { result = run_quendix(dir.path(), {"V-SYSOP", "45"}, wrappers); });
    // Sent while the run's hang-up handler is set.
    bool sent = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!sent && std::chrono::steady_clock::now() < deadline) {
        for (const pid_t pid : processes_in(dir.path())) {
            if (!named(pid, "quendix") || (signal_state_of(pid).caught & (1u << (SIGHUP - 1))) == 0)
                continue;
            sent = kill(pid, SIGHUP) == 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.join();
    EXPECT_TRUE(sent) << "the hang-up's handler was never seen set";
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(dir.read("USERINFO.DAT"), with_values(old_text, typical_values));
    EXPECT_EQ(dir.read("USERINFO.BAK"), old_text);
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
