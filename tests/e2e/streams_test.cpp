// Standard streams that are closed or lose their reader: the user file is
// still written right and the exit status still says how the run went.
#include "support/command_under_test.hpp"
#include "support/process.hpp"
#include "support/sample.hpp"
#include "support/scratch_dir.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quendix::e2e {
namespace {

using testing::scratch_dir;

enum class streams { closed, reader_gone };

// Runs `quendix V-SYSOP 45` in `dir` with standard output and error closed,
// or both on a pipe whose reader is already gone.
int run_with(streams how, const scratch_dir& dir) {
    std::vector<std::string> argv = testing::quendix_command();
    argv.insert(argv.end(), {"V-SYSOP", "45"});
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return -1;
    close(pipe_fds[0]);
    const pid_t pid = testing::start_process(dir.path(), argv, [&] {
        if (how == streams::closed) {
            close(STDOUT_FILENO);
            close(STDERR_FILENO);
        } else {
            dup2(pipe_fds[1], STDOUT_FILENO);
            dup2(pipe_fds[1], STDERR_FILENO);
        }
    });
    close(pipe_fds[1]);
    return testing::wait_for_exit(pid);
}

TEST(EndToEndStreams, ClosedOrUnreadOutputLeavesAGoodRun) {
    for (streams how : {streams::closed, streams::reader_gone}) {
        SCOPED_TRACE(how == streams::closed ? "closed" : "reader gone");
        scratch_dir dir;
        const std::string original = testing::sample_text();
        dir.write("USERINFO.DAT", original);

        EXPECT_EQ(run_with(how, dir), 0);

        // Neither the screen nor a report may end up inside the user file.
        EXPECT_EQ(dir.read("USERINFO.DAT"), testing::typical_result());
        EXPECT_EQ(dir.read("USERINFO.BAK"), original);
    }
}

} // namespace
} // namespace quendix::e2e
