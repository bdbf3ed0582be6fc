// Standard streams that are closed or lose their reader: the user file is
// still written right and the exit status still says how the run went.
#include "support/command_under_test.hpp"
#include "support/expected_screen.hpp"
#include "support/process.hpp"
#include "support/run_process.hpp"
#include "support/sample.hpp"
#include "support/scratch_dir.hpp"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quendix::e2e {
namespace {

using testing::expected_screen;
using testing::put_failure_text;
using testing::scratch_dir;
using testing::shown;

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

// Output and errors into one file or one pipe, as a sysop's script logs a
// run: the report stands in its place among the lines, as on the screen.
struct one_stream_case {
    const char* name;
    // The shell's redirection of the command's "$@" into the file "log"; or
    // none, for one pipe to both.
    const char* redirection;
};

void PrintTo(const one_stream_case& c, std::ostream* os) {
    *os << c.name;
}

class EndToEndOneStream : public ::testing::TestWithParam<one_stream_case> {};

TEST_P(EndToEndOneStream, ReportStandsAmongTheLines) {
    const one_stream_case& c = GetParam();
    scratch_dir dir;
    const std::string original = testing::example("USERINFO.DAT");
    dir.write("USERINFO.DAT", original);
    std::filesystem::create_directory(dir / "USERINFO.NEW");
    scratch_dir logs;
    const std::string log = (logs / "log").string();

    std::vector<std::string> argv = {"sh", "-c"};
    argv.push_back(c.redirection == nullptr ? "exec \"$@\" 2>&1"
                                            : std::string("exec \"$@\" ") + c.redirection);
    argv.push_back(log);
    const std::vector<std::string> command = testing::quendix_command();
    argv.insert(argv.end(), command.begin(), command.end());
    argv.insert(argv.end(), {"V-SYSOP", "45"});
    const auto result = testing::run_process(dir.path(), argv);

    expected_screen screen;
    put_failure_text(
        screen, 10,
        {U"Cannot open USERINFO.NEW",
         U"Program Return: " + shown(testing::error_text("Is a directory", "Access denied.")),
         U"Program Aborting"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(c.redirection == nullptr ? result.out : logs.read("log").value_or(""),
              screen.plain());
    EXPECT_EQ(dir.read("USERINFO.DAT"), original);
}

// A node's .BAT file logs the run as a sysop writes it, the handles made by
// the command interpreter.
TEST(EndToEndOneStream, BatchFileLogsTheReportAmongTheLines) {
    if (!testing::windows_build()) GTEST_SKIP() << "a .BAT file needs the Windows build";
    scratch_dir dir;
    dir.write("USERINFO.DAT", testing::example("USERINFO.DAT"));
    std::filesystem::create_directory(dir / "USERINFO.NEW");
    std::string program = "Z:" + std::string(QUENDIX_BINARY);
    std::replace(program.begin(), program.end(), '/', '\\');
    dir.write("NODE1.BAT", program + " V-SYSOP 45 > LOG.TXT 2>&1\r\n");

    std::vector<std::string> argv = testing::quendix_command();
    argv.back() = "cmd";
    argv.insert(argv.end(), {"/c", "NODE1.BAT"});
    const auto result = testing::run_process(dir.path(), argv);

    expected_screen screen;
    put_failure_text(
        screen, 10,
        {U"Cannot open USERINFO.NEW", U"Program Return: Access denied.", U"Program Aborting"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(dir.read("LOG.TXT"), screen.plain());
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EndToEndOneStream,
                         ::testing::Values(one_stream_case{"OneFile", "> \"$0\" 2>&1"},
                                           // Opened twice: one file all the same.
                                           one_stream_case{"OneFileOpenedTwice",
                                                           ">> \"$0\" 2>> \"$0\""},
                                           one_stream_case{"OnePipe", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quendix::e2e
