/*
 * Runs a child with its output and error on two pipes, drains both through poll until each reaches
 * its end, and only then waits for the exit status. Reading both together matters: a child that
 * fills one pipe while the parent waits on the other would block for good. run_quendix only builds
 * the argument list and takes the same path.
 */
#include "support/run_process.hpp"

#include "support/process.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace quendix::testing {

run_result run_process(const std::filesystem::path& dir, const std::vector<std::string>& argv) {
    int out_pipe[2];
    int err_pipe[2];
    // Close-on-exec keeps these descriptors out of the started program; the copies that dup2 makes
    // lack the flag and stay open there.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = start_process(dir, argv, [&] {
        const int null_in = open("/dev/null", O_RDONLY);
        dup2(null_in, STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
    });
    // While the parent holds a write end, read never returns 0 and the loop below cannot finish.
    close(out_pipe[1]);
    close(err_pipe[1]);

    run_result result;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll skips a negative descriptor, so the finished pipe drops out while the other
                // is still read.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    result.status = wait_for_exit(pid);
    return result;
}

run_result run_quendix(const std::filesystem::path& dir, const std::vector<std::string>& args,
                       const std::vector<std::string>& wrapper) {
    std::vector<std::string> argv = wrapper;
    const std::vector<std::string> command = quendix_command();
    argv.insert(argv.end(), command.begin(), command.end());
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(dir, argv);
}

} // namespace quendix::testing
