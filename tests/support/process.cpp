#include "support/process.hpp"

#include <cerrno>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace quendix::testing {

pid_t start_process(const std::filesystem::path& dir, const std::vector<std::string>& argv,
                    const std::function<void()>& in_child) {
    // Made before the fork: a child of a process with threads must not allocate.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::string where = dir.string();

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        in_child();
        // _exit leaves out the exit handlers and stream flushing inherited from the parent. 126
        // means the directory could not be entered, 127 that the program could not be started.
        if (chdir(where.c_str()) != 0) _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

int wait_for_exit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A child ended by SIGKILL (9) gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<pid_t> processes_in(const std::filesystem::path& dir) {
    const auto place = std::filesystem::canonical(dir);
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (std::filesystem::read_symlink(entry.path() / "cwd", error) == place)
            found.push_back(std::stoi(pid));
    }
    return found;
}

} // namespace quendix::testing
