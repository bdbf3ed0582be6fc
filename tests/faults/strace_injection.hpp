#pragma once
#include "support/command_under_test.hpp"
#include "support/run_process.hpp"
#include "support/scratch_dir.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quendix::testing {

// Why strace cannot inject faults here (not on PATH, or not allowed to
// trace); nothing when it can.
std::optional<std::string> strace_unusable();

// A file call by what it does, with every name the kernels the tests meet
// give it: arm64 has no unlink, link or rename, only unlinkat, linkat and
// renameat, and a command under qemu-user makes the host's calls for it.
struct file_call {
    // "delete", for messages.
    std::string what;
    std::vector<std::string> names;
};

namespace calls {
inline const file_call open{"open", {"open", "openat", "openat2"}};
inline const file_call read{"read", {"read", "readv", "pread64"}};
inline const file_call write{"write", {"write", "writev", "pwrite64"}};
inline const file_call force_to_disk{"force to disk", {"fsync", "fdatasync"}};
inline const file_call close{"close", {"close"}};
inline const file_call change_owner{"change owner", {"fchown", "fchown32", "fchownat"}};
inline const file_call change_mode{"change mode", {"fchmod", "fchmodat"}};
inline const file_call remove{"delete", {"unlink", "unlinkat"}};
inline const file_call link{"link", {"link", "linkat"}};
inline const file_call rename{"rename", {"rename", "renameat", "renameat2"}};
inline const file_call lock{"lock", {"fcntl"}};
// The work on the user's files that every run reaches.
inline const std::vector<file_call> file_work{open,  read,   write, force_to_disk,
                                              close, remove, link,  rename};
} // namespace calls

// A call as a recorded run named it, for sweeps over what a run did.
file_call recorded(const std::string& name);

// One injected fault: the `when`-th call (counted for each name on its own)
// among the calls on the watched entries gets `action` ("error=EIO",
// "signal=KILL", "delay_enter=100000") instead of running. `when` may carry
// strace's range forms, as "1+".
struct injection {
    file_call call;
    std::string action;
    std::string when = "1";
};

// "inject=?unlink,unlinkat:error=EPERM:when=1", as strace takes it; a name
// this kernel lacks is passed over.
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

// The same for calls on `paths` as they are given (a terminal's device, say).
std::vector<std::string> strace_watching(const std::vector<std::string>& paths,
                                         const std::vector<injection>& faults,
                                         const std::string& trace_file = "/dev/null");

// Whether a fault left its mark in a trace: strace's "(INJECTED)" or
// "(DELAYED)" on a call of it, or its signal delivered right after one.
bool fired(const injection& fault, const std::string& trace);

// The faults of `faults` that left no mark in the trace, described: a fault
// that never fired proves nothing about the run.
std::vector<std::string> unfired(const std::vector<injection>& faults, const std::string& trace);

struct injected_run {
    run_result result;
    std::string trace;
    std::vector<std::string> unfired;
};

// The command run in `dir` under strace with `faults`; what it did, what it
// traced and which faults never fired.
injected_run run_injected(const scratch_dir& dir, const std::vector<std::string>& args,
                          const std::vector<std::string>& entries,
                          const std::vector<injection>& faults);

// A wrapper for run_quendix that injects the faults into calls that name no
// entry (the timer's), counted over the whole run from its start; only
// those calls are traced to `trace_file`.
std::vector<std::string>
strace_wrapper_for_unnamed_calls(const std::vector<injection>& faults,
                                 const std::string& trace_file = "/dev/null");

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

// Fails the test for each fault of an injected run that never fired.
#define QUENDIX_EXPECT_ALL_FIRED(run)                                                              \
    do {                                                                                           \
        for (const auto& never : (run).unfired)                                                    \
            ADD_FAILURE() << never << " never fired:\n" << (run).trace;                            \
    } while (false)
