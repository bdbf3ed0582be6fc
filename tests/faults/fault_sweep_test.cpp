#include "install_check.hpp"
#include "strace_injection.hpp"
#include "support/run_process.hpp"
#include "support/scratch_dir.hpp"
#include "support/scratch_volume.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace quendix::testing;

namespace {

const std::vector<std::string> arguments{"V-SYSOP", "45"};
constexpr int killed_status = 128 + 9;

install_texts sample_texts() {
    const std::string old_text = sample_text();
    return {old_text, with_values(old_text, typical_values), "an older backup\r\n", "NOTES.TXT",
            "the sysop's notes\r\n"};
}

// Where the cases' directories are made: the temporary directory, or a
// volume of the test's own.
using std::filesystem::path;
path temporary() {
    return std::filesystem::temp_directory_path();
}

// The calls a run makes on the user's files and directory with `faults`
// injected, each with the number of times it is made.
std::vector<std::pair<std::string, int>> record_calls(const std::vector<injection>& faults,
                                                      const path& parent = temporary()) {
    scratch_dir dir(parent);
    lay_out(dir, sample_texts());
    const auto run = run_injected(dir, arguments, all_user_entries, faults);
    QUENDIX_EXPECT_ALL_FIRED(run);
    EXPECT_EQ(run.result.status, 0)
        << "the recorded run failed: " << run.result.out << run.result.err;
    return syscall_counts(run.trace);
}

struct sweep_case {
    std::vector<injection> faults;
    bool kills;
};

std::string describe(const sweep_case& c) {
    std::string text;
    for (const auto& fault : c.faults) {
        if (!text.empty()) text += ' ';
        text += describe(fault);
    }
    return text;
}

// One fresh directory per case; what is wrong afterwards, or nothing.
std::string try_case(const sweep_case& c, const path& parent) {
    const install_texts texts = sample_texts();
    scratch_dir dir(parent);
    lay_out(dir, texts);
    const auto injected = run_injected(dir, arguments, all_user_entries, c.faults);
    const auto& run = injected.result;
    std::vector<std::string> problems = install_problems(dir, run, texts);
    // The faults injected throughout were seen in the recorded run; a run
    // that fails early never meets them. The swept one must be met.
    for (const auto& never : unfired({c.faults.back()}, injected.trace))
        problems.push_back(never + " never fired");
    if (c.kills && run.status != killed_status)
        problems.push_back("the kill did not land, status " + std::to_string(run.status));
    if (!c.kills && run.status != 0 && run.status != 1)
        problems.push_back("status " + std::to_string(run.status) + ": " + run.err);
    std::string found;
    for (const auto& problem : problems) found += (found.empty() ? "" : "; ") + problem;
    return found;
}

// Runs the cases a few at a time (each mostly waits for its process) and
// gathers every case that went wrong.
std::string sweep(const std::vector<sweep_case>& cases, const path& parent = temporary()) {
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::atomic<std::size_t> next{0};
    std::mutex guard;
    std::vector<std::string> findings(cases.size());
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            for (std::size_t i; (i = next++) < cases.size();) {
                std::string found;
                try {
                    found = try_case(cases[i], parent);
                } catch (const std::exception& e) {
                    found = std::string("the test could not run it: ") + e.what();
                }
                const std::lock_guard<std::mutex> lock(guard);
                findings[i] = std::move(found);
            }
        });
    for (auto& thread : threads) thread.join();
    std::string report;
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (!findings[i].empty()) report += "\n  " + describe(cases[i]) + ": " + findings[i];
    return report;
}

// The run must have shown the calls a sweep is meant to reach; an empty or
// foreign trace would make every sweep pass.
void expect_file_work(const std::vector<std::pair<std::string, int>>& calls) {
    for (const auto& wanted : calls::file_work)
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                                [&](const auto& call) {
                                    return std::find(wanted.names.begin(), wanted.names.end(),
                                                     call.first) != wanted.names.end();
                                }))
            << "no call to " << wanted.what << " in the recorded run";
}

// Each call failing, and the run killed at each call, with `fixed` injected
// throughout.
std::vector<sweep_case> every_call(const std::vector<std::pair<std::string, int>>& calls,
                                   const std::vector<injection>& fixed) {
    std::vector<sweep_case> cases;
    for (const auto& [name, count] : calls) {
        if (std::any_of(fixed.begin(), fixed.end(), [&](const auto& f) {
                return std::find(f.call.names.begin(), f.call.names.end(), name) !=
                       f.call.names.end();
            }))
            continue;
        for (int n = 1; n <= count; ++n) {
            std::vector<injection> failing = fixed;
            failing.push_back({recorded(name), "error=EIO", std::to_string(n)});
            std::vector<injection> killed = fixed;
            killed.push_back({recorded(name), "signal=KILL", std::to_string(n)});
            cases.push_back({failing, false});
            cases.push_back({killed, true});
        }
    }
    return cases;
}

} // namespace

TEST(Sweep, EveryFileCallFailingOrKilledKeepsTheUserFileWhole) {
    QUENDIX_REQUIRE_STRACE();
    const auto calls = record_calls({});
    expect_file_work(calls);

    const std::vector<sweep_case> cases = every_call(calls, {});
    const std::string report = sweep(cases);
    EXPECT_TRUE(report.empty()) << "of " << cases.size() << " runs:" << report;
}

// Where hard links are refused (FAT, or a file another account owns) the
// backup is a copy, so the user file keeps its name at every point.
TEST(Sweep, EveryFileCallFailingOrKilledWithoutHardLinksKeepsTheUserFileWhole) {
    QUENDIX_REQUIRE_STRACE();
    const injection no_links{calls::link, "error=EPERM", "1+"};
    const auto calls = record_calls({no_links});
    expect_file_work(calls);

    const std::vector<sweep_case> cases = every_call(calls, {no_links});
    const std::string report = sweep(cases);
    EXPECT_TRUE(report.empty()) << "of " << cases.size() << " runs:" << report;
}

// The same on a real FAT volume, whose own refusal of the hard link is what
// the program meets there.
TEST(Sweep, EveryFileCallFailingOrKilledOnFatKeepsTheUserFileWhole) {
    QUENDIX_REQUIRE_STRACE();
    QUENDIX_REQUIRE_FAT_VOLUME(fat);
    const auto calls = record_calls({}, fat.root());
    expect_file_work(calls);

    const std::vector<sweep_case> cases = every_call(calls, {});
    const std::string report = sweep(cases, fat.root());
    EXPECT_TRUE(report.empty()) << "of " << cases.size() << " runs:" << report;
}
