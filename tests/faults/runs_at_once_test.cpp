// Runs in one directory at once take turns: each reads what the one before
// it installed, so no update is lost and every run completes; a run that
// waits too long stops before it touches any file, and a killed run does not
// hold up the next one.
#include "install_check.hpp"
#include "strace_injection.hpp"
#include "support/expected_screen.hpp"
#include "support/held_directory_lock.hpp"
#include "support/process.hpp"
#include "support/run_process.hpp"
#include "support/scratch_dir.hpp"
#include "support/utf8.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <latch>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <sys/file.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quendix::testing;

namespace {

using names = std::vector<std::string>;
using clock_type = std::chrono::steady_clock;

using values = run_values;

std::string user_file_with(const values& v) {
    return sample_with(v);
}

// The old values a run showed, or nothing where it showed none.
std::optional<values> old_values_shown(const std::string& plain) {
    values shown;
    bool any = false;
    for (const set_line& line : set_lines) {
        const std::regex old_row("Old " + utf8(line.label) + ": ([^\n]*)");
        std::smatch found;
        if (!std::regex_search(plain, found, old_row)) continue;
        shown.*line.value = found[1];
        any = true;
    }
    if (!any) return std::nullopt;
    return shown;
}

struct run {
    values given;
    run_result result;
};

// The runs, each in its own process, started as nearly at once as threads
// allow.
std::vector<run> start_together(const scratch_dir& dir, const std::vector<values>& given) {
    std::vector<run> runs(given.size());
    std::latch ready(static_cast<std::ptrdiff_t>(given.size()));
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < given.size(); ++i)
            threads.emplace_back([&, i] {
                runs[i].given = given[i];
                ready.arrive_and_wait();
                runs[i].result =
                    run_quendix(dir.path(), {given[i].security_level, given[i].time_left});
            });
    }
    return runs;
}

// What is wrong with a directory after the runs, all started on the sample:
// each run must have completed and have seen exactly the values the one
// before it installed, the chain running from the sample to the user file
// now installed, with the file that the last run replaced as the backup.
std::vector<std::string> turn_taking_problems(const scratch_dir& dir,
                                              const std::vector<run>& runs) {
    std::vector<std::string> problems;
    std::map<values, const run*> by_old_values;
    for (const auto& r : runs) {
        if (r.result.status != 0 || !on_screen(r.result.out, "All Done!")) {
            problems.push_back("run " + r.given.security_level + " ended with status " +
                               std::to_string(r.result.status) + ":\n" + r.result.out +
                               r.result.err);
            continue;
        }
        const auto seen = old_values_shown(r.result.out);
        if (!seen) {
            problems.push_back("run " + r.given.security_level + " showed no old values");
        } else if (!by_old_values.emplace(*seen, &r).second) {
            problems.push_back("two runs saw " + seen->security_level + " " + seen->time_left);
        }
    }
    values installed = sample_values;
    values replaced = sample_values;
    std::size_t chained = 0;
    for (auto next = by_old_values.find(installed); next != by_old_values.end();
         next = by_old_values.find(installed)) {
        replaced = installed;
        installed = next->second->given;
        by_old_values.erase(next);
        ++chained;
    }
    if (chained != runs.size())
        problems.push_back("only " + std::to_string(chained) + " of " +
                           std::to_string(runs.size()) + " runs form one chain");
    if (dir.read("USERINFO.DAT") != user_file_with(installed))
        problems.push_back("USERINFO.DAT is not what the last run installed:\n" +
                           dir.read("USERINFO.DAT").value_or("(none)"));
    if (dir.read("USERINFO.BAK") != user_file_with(replaced))
        problems.push_back("USERINFO.BAK is not the file the last run replaced");
    if (dir.names() != names{"USERINFO.BAK", "USERINFO.DAT"})
        problems.push_back("entries left: " + std::to_string(dir.names().size()));
    return problems;
}

struct at_once_case {
    int runs;
    int rounds;
    // Wine starts a program in a good part of a second: fewer rounds there.
    int rounds_under_wine;
};

void PrintTo(const at_once_case& c, std::ostream* os) {
    *os << c.runs << " at once";
}

class RunsAtOnce : public ::testing::TestWithParam<at_once_case> {};

TEST_P(RunsAtOnce, TakeTurnsAndLoseNoUpdate) {
    const at_once_case& c = GetParam();
    const int rounds = windows_build() ? c.rounds_under_wine : c.rounds;
    std::vector<values> given;
    for (int i = 1; i <= c.runs; ++i) {
        std::string level = "L";
        level += std::to_string(i);
        given.push_back({level + "-LEVEL", std::to_string(i)});
    }
    for (int round = 1; round <= rounds; ++round) {
        scratch_dir dir;
        dir.write("USERINFO.DAT", sample_text());

        const auto runs = start_together(dir, given);

        const auto problems = turn_taking_problems(dir, runs);
        ASSERT_TRUE(problems.empty()) << "round " << round << ":\n" << problems.front();
    }
}

INSTANTIATE_TEST_SUITE_P(Together, RunsAtOnce,
                         ::testing::Values(at_once_case{2, 150, 30}, at_once_case{10, 30, 8},
                                           at_once_case{50, 8, 2}),
                         [](const auto& info) {
                             return std::to_string(info.param.runs) + "AtOnce";
                         });

// Waits until the entry appears; false after 20 seconds.
bool wait_for_entry(const scratch_dir& dir, const std::string& name) {
    const auto deadline = clock_type::now() + std::chrono::seconds(20);
    while (!dir.exists(name)) {
        if (clock_type::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The first run holds up at the forcing of its new file to disk; the second
// one, started meanwhile, waits for it and builds on what it installed.
TEST(RunsAtOnce, SecondRunWaitsForASlowOne) {
    QUENDIX_REQUIRE_STRACE();
    scratch_dir dir;
    dir.write("USERINFO.DAT", sample_text());
    scratch_dir record;
    const std::vector<injection> slow_fsync{{calls::force_to_disk, "delay_enter=1500000", "1"}};
    const auto slow_wrapper =
        strace_wrapper(dir, all_user_entries, slow_fsync, (record / "trace").string());

    run slow{{"SLOW", "11"}, {}};
    std::jthread first([&] {
        slow.result = run_quendix(dir.path(), {"SLOW", "11"}, slow_wrapper);
    });
    ASSERT_TRUE(wait_for_entry(dir, "USERINFO.NEW"));
    const auto started = clock_type::now();
    run next{{"NEXT", "22"}, run_quendix(dir.path(), {"NEXT", "22"})};
    const auto waited = clock_type::now() - started;
    first.join();

    EXPECT_EQ(unfired(slow_fsync, record.read("trace").value_or("")), names{});
    EXPECT_EQ(old_values_shown(next.result.out), (values{"SLOW", "11"})) << next.result.out;
    EXPECT_GT(waited, std::chrono::milliseconds(500));
    const auto problems = turn_taking_problems(dir, {slow, next});
    EXPECT_TRUE(problems.empty()) << problems.front();
}

bool traced(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("TracerPid:", 0) == 0) return std::stoi(line.substr(10)) != 0;
    return false;
}

// The run under strace in `dir`: the traced process there. Its /proc/PID/exe
// would not do, as under qemu-user it names the emulator.
pid_t command_in(const scratch_dir& dir) {
    for (const pid_t pid : processes_in(dir.path()))
        if (traced(pid)) return pid;
    return -1;
}

// Kills whatever still runs in `dir` when the test leaves, however it
// leaves: a stopped run would hold the thread that waits for it for ever.
struct kill_left_in {
    const scratch_dir& dir;
    ~kill_left_in() {
        for (const pid_t pid : processes_in(dir.path())) kill(pid, SIGKILL);
    }
};

// A run stopped with the directory in hand (as by the shell's job control)
// outlasts the wait of the next one, which gives up and touches nothing;
// once the stopped run is killed, the one after runs at once.
TEST(RunsAtOnce, WaitEndsAfterTenSecondsAndTheLockGoesWithAKilledRun) {
    QUENDIX_REQUIRE_STRACE();
    scratch_dir dir;
    const std::string original = sample_text();
    dir.write("USERINFO.DAT", original);
    scratch_dir record;
    const std::vector<injection> stop{{calls::force_to_disk, "signal=STOP", "1"}};
    // The bound of the held run, should the test's own kill never come.
    auto stopping_wrapper = std::vector<std::string>{"timeout", "-s", "KILL", "120"};
    for (const auto& word :
         strace_wrapper(dir, all_user_entries, stop, (record / "trace").string()))
        stopping_wrapper.push_back(word);

    run_result holder;
    std::jthread first([&] {
        holder = run_quendix(dir.path(), {"HOLDER", "11"}, stopping_wrapper);
    });
    const kill_left_in stopped_run_killed{dir};
    ASSERT_TRUE(wait_for_entry(dir, "USERINFO.NEW"));
    pid_t held_by = -1;
    for (int tries = 0; tries < 400 && held_by < 0; ++tries) {
        held_by = command_in(dir);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GT(held_by, 0);
    const std::string held_new_file = dir.read("USERINFO.NEW").value_or("");

    // A parent may start the command with SIGALRM blocked; the wait must end
    // all the same. The timeout only keeps a wait without end from hanging.
    for (const bool alarm_blocked : {false, true}) {
        SCOPED_TRACE(alarm_blocked ? "SIGALRM blocked by the parent" : "SIGALRM open");
        sigset_t alarm{};
        sigset_t before{};
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        if (alarm_blocked) {
            ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &alarm, &before), 0);
        }
        const auto started = clock_type::now();
        const auto waiting = run_quendix(dir.path(), {"WAITER", "22"}, {"timeout", "30"});
        const auto waited = clock_type::now() - started;
        if (alarm_blocked) {
            ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &before, nullptr), 0);
        }

        expected_screen screen;
        put_other_run_at_banner(screen, "USERINFO.DAT");
        EXPECT_EQ(waiting.status, 1);
        EXPECT_EQ(waiting.out, screen.plain());
        EXPECT_EQ(waiting.err, "");
        EXPECT_GE(waited, std::chrono::milliseconds(9900));
        EXPECT_LT(waited, std::chrono::seconds(11));
        EXPECT_EQ(dir.names(), (names{"USERINFO.DAT", "USERINFO.NEW"}));
        EXPECT_EQ(dir.read("USERINFO.DAT"), original);
        EXPECT_EQ(dir.read("USERINFO.NEW"), held_new_file);
    }

    ASSERT_EQ(kill(held_by, SIGKILL), 0);
    first.join();
    EXPECT_EQ(holder.status, 128 + SIGKILL);
    EXPECT_EQ(unfired(stop, record.read("trace").value_or("")), names{});

    const auto after_started = clock_type::now();
    const run after{{"AFTER", "33"}, run_quendix(dir.path(), {"AFTER", "33"})};
    EXPECT_LT(clock_type::now() - after_started, std::chrono::seconds(5));
    const auto problems = turn_taking_problems(dir, {after});
    EXPECT_TRUE(problems.empty()) << problems.front();
}

// The state letter of /proc/PID/stat: 'T' once the process is stopped.
char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto after_name = line.rfind(") ");
    return after_name == std::string::npos ? '?' : line[after_name + 2];
}

// Stopped (Ctrl-Z) while it waits for another run, and continued after the
// other run ended and the wait's ten seconds passed: the run looks once
// more before it gives up, and finds the directory free.
TEST(RunsAtOnce, StoppedDuringTheWaitCompletesWhenContinuedLate) {
    QUENDIX_POSIX_ONLY("stopping and continuing a process are POSIX's");
    scratch_dir dir;
    dir.write("USERINFO.DAT", example("USERINFO.DAT"));
    held_directory_lock held(dir);
    ASSERT_TRUE(held.held());

    run stopped{{"STOPPED", "44"}, {}};
    // In a session of its own: in the test's process group, which has no
    // shell, the kernel would end the stopped run (SIGHUP, then SIGCONT) as
    // soon as any other process of the group ended.
    std::jthread waiting([&] {
        stopped.result = run_quendix(dir.path(), {"STOPPED", "44"}, {"setsid"});
    });
    const kill_left_in cleanup{dir};
    pid_t pid = -1;
    const auto deadline = clock_type::now() + std::chrono::seconds(20);
    while (pid < 0 && clock_type::now() < deadline) {
        for (const pid_t in_dir : processes_in(dir.path())) pid = in_dir;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GT(pid, 0) << "the run never started";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    while (process_state(pid) != 'T' && clock_type::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(process_state(pid), 'T');
    held.release();
    std::this_thread::sleep_for(std::chrono::seconds(11));
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    waiting.join();

    const auto problems = turn_taking_problems(dir, {stopped});
    EXPECT_TRUE(problems.empty()) << problems.front();
}

} // namespace
