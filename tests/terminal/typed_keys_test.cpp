// Keys typed while the command runs, over a link that delays each byte and
// while it waits for another run: they never show on its screen, and the
// next reader of the terminal gets them all, in order, and nothing else.
// The terminal is only told, never asked: no run reads or polls it.
#include "faults/strace_injection.hpp"
#include "support/command_under_test.hpp"
#include "support/expected_screen.hpp"
#include "support/held_directory_lock.hpp"
#include "support/sample.hpp"
#include "support/scratch_dir.hpp"
#include "support/screen_cases.hpp"
#include "terminal/pty_session.hpp"
#include "terminal/terminal_checks.hpp"
#include "terminal/vterm_screen.hpp"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace quendix::testing;
using namespace std::chrono_literals;

constexpr auto time_allowed = std::chrono::milliseconds(30s);

// A shell's turn after the command: it reads the next line and prints it,
// then whatever else came in, in hex ("rest:." when nothing did).
std::vector<std::string> then_the_next_reader(const std::vector<std::string>& args,
                                              bool wait_for_enter) {
    const std::string script = std::string(wait_for_enter ? "IFS= read -r go; " : "") +
                               "\"$@\"; IFS= read -r line; printf 'got:%s.\\n' \"$line\"; "
                               "stty -icanon -echo min 0 time 5; "
                               "printf 'rest:%s.\\n' \"$(od -An -tx1 | tr -d ' \\n')\"";
    std::vector<std::string> argv = {"bash", "-c", script, "bash"};
    for (const auto& word : quendix_command()) argv.push_back(word);
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// The command's own bytes: up to its last erase, which ends its screen,
// before the next reader's first line.
std::string bytes_of_the_run(const std::string& bytes) {
    const auto got = bytes.find("got:");
    const auto end = bytes.rfind("\x1b[J", got);
    return end == std::string::npos ? std::string() : bytes.substr(0, end + 3);
}

const expected_screen waiting_line =
    expected_screen()
        .put(20, 12, U"USERINFO.DAT", colour::yellow)
        .put(32, 12, U" is being changed by another run, waiting", colour::white);

::testing::AssertionResult shows_after(const std::string& bytes, const expected_screen& screen,
                                       int prompt_row) {
    vterm_screen term(80, 25);
    term.feed(bytes);
    return shows(term, screen, prompt_row);
}

// Over a link of 300 and of 700 ms round trip, a key every 3 ms from the
// Enter that starts the command on: some reach the terminal before the
// command, some while it runs, some after it. The screen is the model's;
// the next reader gets the keys as typed, and no byte of the command's.
TEST(TerminalLink, KeysTypedDuringTheRunReachTheNextReaderAlone) {
    QUENDIX_POSIX_ONLY("the link is a POSIX pseudo-terminal's");
    for (const auto round_trip : {300ms, 700ms}) {
        SCOPED_TRACE(std::to_string(round_trip.count()) + " ms round trip");
        scratch_dir dir;
        put_sample(dir);
        pty_options options;
        options.half_round_trip = round_trip / 2;
        pty_session session(dir.path(), then_the_next_reader({"V-SYSOP", "45"}, true), options);
        const std::string keys = "cd /tmp && echo \"$PWD\" typed-ahead";
        session.type("\r");
        for (const char key : keys) {
            session.type(std::string(1, key));
            session.read_for(3ms);
        }
        session.type("\r");
        const pty_run_result run = session.finish();
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.bytes.find("got:" + keys + ".\r\nrest:.\r\n"), std::string::npos)
            << ::testing::PrintToString(run.bytes.substr(
                   run.bytes.find("got:") == std::string::npos ? 0 : run.bytes.find("got:")));
        vterm_screen term(80, 25);
        term.feed(bytes_of_the_run(run.bytes));
        EXPECT_TRUE(shows(term, typical_run_screen(), 22));
        expect_left_usable(term, 22);
        EXPECT_EQ(dir.read("USERINFO.DAT"), typical_result());
    }
}

// Keys typed while another run holds the directory, a line longer than the
// screen is wide among them: nothing of them shows, while the run waits or
// after, and the next reader gets them in order.
TEST(TerminalWait, KeysTypedMeanwhileNeitherShowNorGetLost) {
    QUENDIX_POSIX_ONLY("the test holds the directory's lock with flock");
    scratch_dir dir;
    dir.write("USERINFO.DAT", sample_text());
    held_directory_lock other_run(dir);
    ASSERT_TRUE(other_run.held());
    pty_session session(dir.path(), then_the_next_reader({"V-SYSOP", "45"}, false));
    ASSERT_TRUE(session.read_until([&] { return shows_after(session.bytes(), waiting_line, 26); },
                                   time_allowed))
        << shows_after(session.bytes(), waiting_line, 26);
    const std::string keys = "echo " + std::string(90, 'x') + " \x1b[A done";
    session.type(keys + "\r");
    session.read_for(300ms);
    EXPECT_TRUE(shows_after(session.bytes(), waiting_line, 26));
    other_run.release();

    const pty_run_result run = session.finish();
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.bytes.find("got:" + keys + ".\r\nrest:.\r\n"), std::string::npos);
    vterm_screen term(80, 25);
    term.feed(bytes_of_the_run(run.bytes));
    EXPECT_TRUE(shows(term, typical_run_screen(), 22));
    expect_left_usable(term, 22);
    EXPECT_EQ(dir.read("USERINFO.DAT"), typical_result());
}

// Every call that reads or waits for input, on any descriptor, with the
// file each descriptor names: none of them on a terminal, for every kind of
// run and terminal, the wait for another run among them.
TEST(TerminalAsked, NoRunReadsOrPollsTheTerminal) {
    QUENDIX_REQUIRE_STRACE();
    struct asked_case {
        const char* name;
        std::vector<std::string> args;
        std::string term;
        bool waits;
    };
    const std::vector<asked_case> cases = {
        {"typical run, xterm", {"V-SYSOP", "45"}, "xterm", false},
        {"typical run, screen", {"V-SYSOP", "45"}, "screen", false},
        {"typical run, vt220", {"V-SYSOP", "45"}, "vt220", false},
        {"typical run, linux", {"V-SYSOP", "45"}, "linux", false},
        {"typical run, dumb", {"V-SYSOP", "45"}, "dumb", false},
        {"usage", {}, "xterm", false},
        {"help", {"--help"}, "xterm", false},
        {"a failure", {"V-SYSOP"}, "xterm", false},
        {"the wait for another run", {"V-SYSOP", "45"}, "xterm", true},
    };
    for (const asked_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        scratch_dir record;
        put_sample(dir);
        const std::string trace = (record / "trace").string();
        held_directory_lock other_run(dir);
        if (!c.waits) other_run.release();
        pty_options options;
        options.term = c.term;
        std::vector<std::string> argv = {
            "strace",
            "-f",
            "-qq",
            "-y",
            "-o",
            trace,
            "-e",
            "trace=read,readv,pread64,preadv,preadv2,poll,ppoll,select,pselect6,epoll_wait,"
            "epoll_pwait,epoll_pwait2,ioctl"};
        for (const auto& word : quendix_command()) argv.push_back(word);
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        pty_session session(dir.path(), argv, options);
        if (c.waits) {
            session.read_for(1s);
            other_run.release();
        }
        const pty_run_result run = session.finish();
        ASSERT_FALSE(run.timed_out);
        std::ifstream in(trace);
        ASSERT_TRUE(in.good()) << "no trace";
        int calls = 0;
        for (std::string line; std::getline(in, line);) {
            ++calls;
            const bool on_terminal = line.find("</dev/pts/") != std::string::npos ||
                                     line.find("</dev/tty") != std::string::npos;
            const bool is_ioctl = line.find("ioctl(") != std::string::npos;
            if (!is_ioctl) {
                EXPECT_FALSE(on_terminal) << line;
            } else {
                EXPECT_EQ(line.find("TIOCSTI"), std::string::npos) << line;
                EXPECT_EQ(line.find("FIONREAD"), std::string::npos) << line;
            }
        }
        EXPECT_GT(calls, 0);
        EXPECT_EQ(run.bytes.find("\x1b[6n"), std::string::npos);
    }
}

} // namespace
