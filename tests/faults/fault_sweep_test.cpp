#include "install_check.hpp"
#include "strace_injection.hpp"
#include "support/run_process.hpp"
#include "support/scratch_dir.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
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
    const std::string old_text = example("USERINFO.DAT");
    return {old_text, with_values(old_text, arguments[0], arguments[1]), "an older backup\r\n",
            "NOTES.TXT", "the sysop's notes\r\n"};
}

// The calls a run makes on the user's files and directory with `faults`
// injected, each with the number of times it is made.
std::vector<std::pair<std::string, int>> record_calls(const std::vector<injection>& faults) {
    scratch_dir dir;
    scratch_dir record;
    lay_out(dir, sample_texts());
    const std::string trace_file = (record / "trace").string();
    const auto run = run_quendix(dir.path(), arguments,
                                 strace_wrapper(dir, all_user_entries, faults, trace_file));
    EXPECT_EQ(run.status, 0) << "the recorded run failed: " << run.out << run.err;
    return syscall_counts(record.read("trace").value_or(""));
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
std::string try_case(const sweep_case& c) {
    const install_texts texts = sample_texts();
    scratch_dir dir;
    lay_out(dir, texts);
    const auto run =
        run_quendix(dir.path(), arguments, strace_wrapper(dir, all_user_entries, c.faults));
    std::vector<std::string> problems = install_problems(dir, run, texts);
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
std::string sweep(const std::vector<sweep_case>& cases) {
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
                    found = try_case(cases[i]);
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
void expect_file_work(const std::vector<std::pair<std::string, int>>& calls,
                      const std::vector<std::string>& wanted) {
    for (const auto& name : wanted)
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                                [&](const auto& call) { return call.first == name; }))
            << "no " << name << " in the recorded run";
}

} // namespace

TEST(Sweep, EveryFileCallFailingOrKilledKeepsTheUserFileWhole) {
    QUENDIX_REQUIRE_STRACE();
    const auto calls = record_calls({});
    expect_file_work(calls,
                     {"openat", "read", "write", "fsync", "close", "unlink", "link", "rename"});

    std::vector<sweep_case> cases;
    for (const auto& [name, count] : calls)
        for (int n = 1; n <= count; ++n) {
            cases.push_back({{{name, "error=EIO", std::to_string(n)}}, false});
            cases.push_back({{{name, "signal=KILL", std::to_string(n)}}, true});
        }
    const std::string report = sweep(cases);
    EXPECT_TRUE(report.empty()) << "of " << cases.size() << " runs:" << report;
}

// Where hard links are refused the old file is renamed away and the new one
// renamed in its place. A kill between those two renames leaves no user file;
// that is the plain rename's own gap, so only failing calls are swept here.
TEST(Sweep, EveryFileCallFailingWithoutHardLinksKeepsTheUserFileWhole) {
    QUENDIX_REQUIRE_STRACE();
    const injection no_links{"link", "error=EPERM", "1+"};
    const auto calls = record_calls({no_links});
    expect_file_work(calls, {"openat", "write", "unlink", "link", "rename"});

    std::vector<sweep_case> cases;
    for (const auto& [name, count] : calls)
        if (name != "link")
            for (int n = 1; n <= count; ++n)
                cases.push_back({{no_links, {name, "error=EIO", std::to_string(n)}}, false});
    const std::string report = sweep(cases);
    EXPECT_TRUE(report.empty()) << "of " << cases.size() << " runs:" << report;
}
