#pragma once
#include "support/command_under_test.hpp"
#include "support/scratch_dir.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quendix::testing {

// Why strace cannot inject faults here (not on PATH, or not allowed to
// trace); nothing when it can.
std::optional<std::string> strace_unusable();

// One injected fault: the `when`-th call of `syscall` among the calls on the
// watched entries gets `action` ("error=EIO", "signal=KILL") instead of
// running. `when` may carry strace's range forms, as "1+".
struct injection {
    std::string syscall;
    std::string action;
    std::string when = "1";
};

// "inject=link:error=EPERM:when=1", for messages.
std::string describe(const injection& fault);

// The entries of the user's directory the program works on: its three files
// and the directory itself.
inline const std::vector<std::string> all_user_entries{"USERINFO.DAT", "USERINFO.NEW",
                                                       "USERINFO.BAK", "."};

// A wrapper for run_quendix that injects the faults and writes what it
// traced to `trace_file`. Only calls on `entries` of `dir` are traced and
// counted, so that the sanitizer's own calls at start do not shift the counts.
std::vector<std::string> strace_wrapper(const scratch_dir& dir,
                                        const std::vector<std::string>& entries,
                                        const std::vector<injection>& faults,
                                        const std::string& trace_file = "/dev/null");

// A wrapper for run_quendix that injects the faults into calls that name no
// entry (the timer's), counted over the whole run from its start.
std::vector<std::string> strace_wrapper_for_unnamed_calls(const std::vector<injection>& faults);

// The system calls of a recorded trace in the order first seen, each with the
// number of times it was made.
std::vector<std::pair<std::string, int>> syscall_counts(const std::string& trace);

} // namespace quendix::testing

// Skips where strace cannot be used, except in CI, which provides it: there
// the missing tool is a failure, so that no skip hides the injected faults.
#define QUENDIX_REQUIRE_STRACE()                                                                   \
    do {                                                                                           \
        QUENDIX_POSIX_ONLY("strace fails Linux system calls; under Wine those are Wine's own");    \
        if (const auto why = ::quendix::testing::strace_unusable()) {                              \
            if (std::getenv("CI") != nullptr) FAIL() << *why << ", and CI must provide it";        \
            GTEST_SKIP() << *why;                                                                  \
        }                                                                                          \
    } while (false)
