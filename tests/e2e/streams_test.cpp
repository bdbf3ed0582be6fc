// Standard streams that are closed or lose their reader: the user file is
// still written right and the exit status still says how the run went.
#include "e2e/e2e_support.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quendix::e2e {
namespace {

using testing::scratch_dir;

enum class streams { closed, reader_gone };

// Runs `quendix V-SYSOP 45` in `dir` with standard output and error closed,
// or both on a pipe whose reader is already gone.
int run_with(streams how, const scratch_dir& dir) {
    std::vector<std::string> words = testing::quendix_command();
    words.insert(words.end(), {"V-SYSOP", "45"});
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return -1;
    close(pipe_fds[0]);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        if (how == streams::closed) {
            close(STDOUT_FILENO);
            close(STDERR_FILENO);
        } else {
            dup2(pipe_fds[1], STDOUT_FILENO);
            dup2(pipe_fds[1], STDERR_FILENO);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipe_fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(EndToEndStreams, ClosedOrUnreadOutputLeavesAGoodRun) {
    for (streams how : {streams::closed, streams::reader_gone}) {
        SCOPED_TRACE(how == streams::closed ? "closed" : "reader gone");
        scratch_dir dir;
        const std::string original = testing::example("USERINFO.DAT");
        dir.write("USERINFO.DAT", original);

        EXPECT_EQ(run_with(how, dir), 0);

        // Neither the screen nor a report may end up inside the user file.
        EXPECT_EQ(dir.read("USERINFO.DAT"), typical_result());
        EXPECT_EQ(dir.read("USERINFO.BAK"), original);
    }
}

} // namespace
} // namespace quendix::e2e
