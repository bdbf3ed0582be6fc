#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quendix::testing {

// Starts a program in `dir` with the arguments as given (any bytes but NUL).
// `in_child` runs in the new process before the program replaces it, to set
// up its standard streams; it may call only what is safe after a fork.
pid_t start_process(const std::filesystem::path& dir, const std::vector<std::string>& argv,
                    const std::function<void()>& in_child);

// Waits for the process; its exit status, or 128 plus the signal that ended it.
int wait_for_exit(pid_t pid);

// The processes whose working directory is `dir` (a run under strace is
// two): a test's own runs, and never another test's that runs at the same
// time.
std::vector<pid_t> processes_in(const std::filesystem::path& dir);

} // namespace quendix::testing
