// The terminal while the run runs: the banner before any file is looked at,
// the waiting line while another run holds the directory, a terminal whole
// wherever a signal ends or stops the run, and one that cannot take the
// bytes at once.
#include "faults/strace_injection.hpp"
#include "support/command_under_test.hpp"
#include "support/expected_screen.hpp"
#include "support/held_directory_lock.hpp"
#include "support/sample.hpp"
#include "support/scratch_dir.hpp"
#include "terminal/pty_session.hpp"
#include "terminal/terminal_checks.hpp"
#include "terminal/vterm_screen.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace quendix::testing;
using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

// Bounds that only a hang reaches, on a loaded machine with sanitizers.
constexpr auto time_allowed = std::chrono::milliseconds(30s);

std::vector<std::string> quendix_with(const std::vector<std::string>& args) {
    std::vector<std::string> argv = quendix_command();
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// What the terminal shows after these bytes.
::testing::AssertionResult shows_after(const std::string& bytes, int columns, int rows,
                                       const expected_screen& screen, int prompt_row) {
    vterm_screen term(columns, rows);
    term.feed(bytes);
    return shows(term, screen, prompt_row);
}

// The terminal as the shell finds it when the run ends or stops after
// these bytes: its own colours, the cursor shown, and no scroll region.
void expect_whole(const std::string& bytes, int columns, int rows) {
    vterm_screen term(columns, rows);
    term.feed(bytes);
    EXPECT_EQ(term.pen_foreground(), shown_colour{}) << describe(term.pen_foreground());
    EXPECT_EQ(term.pen_background(), shown_colour{}) << describe(term.pen_background());
    EXPECT_FALSE(term.pen_blink());
    EXPECT_TRUE(term.cursor_visible());
    // A line feed on row 25 goes on to row 26; a region left at rows 1 to
    // 25 would scroll it instead.
    term.feed("\x1b[25;1H\n");
    EXPECT_EQ(term.cursor_row(), 26) << "a scroll region is left";
}

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The writes a trace holds, in order.
std::vector<std::string> writes_of(const std::string& trace) {
    static const std::regex write_call(R"(^\d+\s+write\()");
    std::vector<std::string> writes;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, write_call)) writes.push_back(line);
    return writes;
}

int writes_in(const std::string& trace) {
    return static_cast<int>(writes_of(trace).size());
}

// The traced process: the first number of the trace.
pid_t traced_pid(const std::string& trace) {
    return static_cast<pid_t>(std::atol(trace.c_str()));
}

// A run the tests interrupt: how its directory is set up and the screen
// and status it ends with when nothing interrupts it.
struct interrupted_case {
    const char* name;
    bool new_file_a_directory; // the failure "Cannot open USERINFO.NEW", reported on the terminal
    expected_screen screen;
    int prompt_row;
    int status;
};

void PrintTo(const interrupted_case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<interrupted_case> interrupted_cases() {
    expected_screen failure;
    // Below the banner, whose last row is 10.
    put_file_failure(failure, 10, U"Cannot open ", "USERINFO.NEW",
                     U"Program Return: Is a directory");
    return {
        {"TypicalRun", false, typical_run_screen(), 22, 0},
        {"FailureWithItsReport", true, failure, 15, 1},
    };
}

void set_up(const scratch_dir& dir, const interrupted_case& c) {
    dir.write("USERINFO.DAT", sample_text());
    if (c.new_file_a_directory) std::filesystem::create_directory(dir / "USERINFO.NEW");
}

class InterruptedRun : public ::testing::TestWithParam<interrupted_case> {};

constexpr int columns = 80;
constexpr int rows = 30;

// The run's writes on the terminal, as strace counts them: the first of the
// screen (the banner's) and the last, counted from 1.
struct screen_writes {
    int first = 0;
    int last = 0;
};

screen_writes terminal_writes(const interrupted_case& c) {
    scratch_dir dir;
    scratch_dir record;
    set_up(dir, c);
    const std::string trace = (record / "trace").string();
    pty_options options;
    options.columns = columns;
    options.rows = rows;
    pty_session session(
        dir.path(),
        [&](const std::string& device) {
            return concat(strace_watching({device}, {}, trace), quendix_with({"V-SYSOP", "45"}));
        },
        options);
    const pty_run_result run = session.finish();
    EXPECT_EQ(run.status, c.status);
    const std::vector<std::string> writes = writes_of(file_text(trace));
    return {1, static_cast<int>(writes.size())};
}

// SIGINT or SIGTERM as the run makes each of its writes on the terminal:
// the write goes out whole, then the signal ends the run, and the terminal
// and the user file are whole.
TEST_P(InterruptedRun, EndedAtEachWriteLeavesTheTerminalWhole) {
    QUENDIX_REQUIRE_STRACE();
    const interrupted_case& c = GetParam();
    const screen_writes writes = terminal_writes(c);
    // The banner, the report's pieces and the finished screen.
    ASSERT_GE(writes.last - writes.first + 1, c.new_file_a_directory ? 4 : 2);
    for (const int signal : {SIGINT, SIGTERM}) {
        for (int write = writes.first; write <= writes.last; ++write) {
            SCOPED_TRACE(std::string(strsignal(signal)) + " at write " + std::to_string(write));
            scratch_dir dir;
            scratch_dir record;
            set_up(dir, c);
            const std::string trace = (record / "trace").string();
            const injection fault{recorded("write"),
                                  signal == SIGINT ? "signal=INT" : "signal=TERM",
                                  std::to_string(write)};
            pty_options options;
            options.columns = columns;
            options.rows = rows;
            pty_session session(
                dir.path(),
                [&](const std::string& device) {
                    return concat(strace_watching({device}, {fault}, trace),
                                  quendix_with({"V-SYSOP", "45"}));
                },
                options);
            const pty_run_result run = session.finish();
            const std::string traced = file_text(trace);
            ASSERT_TRUE(fired(fault, traced)) << traced;

            EXPECT_EQ(run.status, 128 + signal);
            EXPECT_FALSE(run.tty_settings_changed);
            // A piece of the report goes out with the burst before it.
            EXPECT_GE(writes_in(traced), write);
            expect_whole(run.bytes, columns, rows);
            // The banner's rows, and from the row below them down the
            // terminal's own colours.
            if (write == writes.first) {
                EXPECT_TRUE(shows_after(run.bytes, columns, rows, expected_screen(), 11));
            }
            if (write == writes.last) {
                EXPECT_TRUE(shows_after(run.bytes, columns, rows, c.screen, c.prompt_row));
            }
            const std::string user_file = dir.read("USERINFO.DAT").value_or("");
            EXPECT_TRUE(user_file == sample_text() ||
                        (!c.new_file_a_directory && user_file == typical_result()))
                << user_file;
        }
    }
}

// Ctrl-Z as the run makes each of its writes: the run stops with the
// terminal whole; the shell writes there, and once continued the run draws
// its screen again and ends as it would have.
TEST_P(InterruptedRun, StoppedAtEachWriteAndContinuedEndsAsItWould) {
    QUENDIX_REQUIRE_STRACE();
    const interrupted_case& c = GetParam();
    const screen_writes writes = terminal_writes(c);
    ASSERT_GE(writes.last - writes.first + 1, 2);
    for (int write = writes.first; write <= writes.last; ++write) {
        SCOPED_TRACE("SIGTSTP at write " + std::to_string(write));
        scratch_dir dir;
        scratch_dir record;
        set_up(dir, c);
        const std::string trace = (record / "trace").string();
        const injection fault{recorded("write"), "signal=TSTP", std::to_string(write)};
        pty_options options;
        options.columns = columns;
        options.rows = rows;
        options.as_job = true;
        pty_session session(
            dir.path(),
            [&](const std::string& device) {
                return concat(strace_watching({device}, {fault}, trace),
                              quendix_with({"V-SYSOP", "45"}));
            },
            options);
        ASSERT_TRUE(session.read_until(
            [&] {
                return file_text(trace).find("--- stopped by SIGTSTP ---") != std::string::npos;
            },
            time_allowed))
            << file_text(trace);
        // What the stopped run wrote is all there.
        session.read_for(100ms);
        expect_whole(session.bytes(), columns, rows);

        // The shell reports the stop and takes the next command, at the
        // cursor the run left.
        {
            const int shell = open(session.device().c_str(), O_WRONLY | O_NOCTTY);
            ASSERT_GE(shell, 0);
            const std::string said = "\r\n[1]+  Stopped    quendix V-SYSOP 45\r\n$ fg\r\n";
            ASSERT_EQ(::write(shell, said.data(), said.size()), static_cast<ssize_t>(said.size()));
            close(shell);
        }
        ASSERT_EQ(kill(traced_pid(file_text(trace)), SIGCONT), 0);
        const pty_run_result run = session.finish();

        EXPECT_EQ(run.status, c.status);
        vterm_screen term(columns, rows);
        term.feed(run.bytes);
        // After its last write the run only ends: the shell's lines stay.
        if (write < writes.last) {
            EXPECT_TRUE(shows(term, c.screen, c.prompt_row));
            expect_left_usable(term, c.prompt_row);
        }
        expect_whole(run.bytes, columns, rows);
        EXPECT_EQ(dir.read("USERINFO.DAT"),
                  c.new_file_a_directory ? sample_text() : typical_result());
    }
}

INSTANTIATE_TEST_SUITE_P(Terminal, InterruptedRun, ::testing::ValuesIn(interrupted_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// SIGTERM and SIGINT as the new file is written, on a terminal: the run
// ends with the terminal whole, and the new file it began goes with it.
TEST(TerminalEnding, EndedWhileTheNewFileIsWrittenTakesItAway) {
    QUENDIX_REQUIRE_STRACE();
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        scratch_dir dir;
        scratch_dir record;
        dir.write("USERINFO.DAT", sample_text());
        const std::string trace = (record / "trace").string();
        const auto real = std::filesystem::canonical(dir.path());
        const injection fault{calls::write, signal == SIGINT ? "signal=INT" : "signal=TERM"};
        pty_options options;
        options.columns = columns;
        options.rows = rows;
        pty_session session(
            dir.path(),
            [&](const std::string&) {
                return concat(strace_watching({"USERINFO.NEW", (real / "USERINFO.NEW").string()},
                                              {fault}, trace),
                              quendix_with({"V-SYSOP", "45"}));
            },
            options);
        const pty_run_result run = session.finish();
        ASSERT_TRUE(fired(fault, file_text(trace))) << file_text(trace);
        EXPECT_EQ(run.status, 128 + signal);
        EXPECT_FALSE(run.tty_settings_changed);
        expect_whole(run.bytes, columns, rows);
        EXPECT_TRUE(shows_after(run.bytes, columns, rows, expected_screen(), 11));
        EXPECT_FALSE(dir.exists("USERINFO.NEW"));
        EXPECT_EQ(dir.read("USERINFO.DAT"), sample_text());
    }
}

const expected_screen waiting_line =
    expected_screen()
        .put(20, 12, U"USERINFO.DAT", colour::yellow)
        .put(32, 12, U" is being changed by another run, waiting", colour::white);

// Another run holds the directory for 2 seconds: meanwhile the banner and
// the waiting line are on the terminal; then the run completes and its
// screen is exact, the waiting line gone.
TEST(TerminalWait, BannerAndWaitingLineWhileAnotherRunHoldsTheDirectory) {
    QUENDIX_POSIX_ONLY("the test holds the directory's lock with flock");
    scratch_dir dir;
    dir.write("USERINFO.DAT", sample_text());
    held_directory_lock other_run(dir);
    ASSERT_TRUE(other_run.held());

    const auto started = clock_type::now();
    pty_session session(dir.path(), quendix_with({"V-SYSOP", "45"}));
    const bool waiting_shown = session.read_until(
        [&] { return shows_after(session.bytes(), 80, 25, waiting_line, 26); }, time_allowed);
    const auto shown_after =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - started);
    EXPECT_TRUE(waiting_shown) << shows_after(session.bytes(), 80, 25, waiting_line, 26);
    // Nothing else comes while the other run holds on.
    session.read_until([] { return false; },
                       std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::max<std::chrono::milliseconds>(2000ms - shown_after, 200ms)));
    EXPECT_TRUE(shows_after(session.bytes(), 80, 25, waiting_line, 26));
    other_run.release();

    const pty_run_result run = session.finish();
    EXPECT_EQ(run.status, 0);
    vterm_screen term(80, 25);
    term.feed(run.bytes);
    EXPECT_TRUE(shows(term, typical_run_screen(), 22));
    expect_left_usable(term, 22);
    EXPECT_EQ(dir.read("USERINFO.DAT"), typical_result());
}

// Ctrl-C, SIGTERM and SIGHUP while another run holds the directory: the
// waiting screen stays, the terminal's own colours (a light theme's too)
// come back from the prompt's row down, its settings are as found, and the
// user file is untouched.
TEST(TerminalWait, EndedMeanwhileGivesTheTerminalBack) {
    QUENDIX_POSIX_ONLY("the test holds the directory's lock with flock");
    struct ending_case {
        const char* name;
        int signal;
        bool typed; // Ctrl-C at the keyboard, else sent with kill
    };
    for (const ending_case e :
         {ending_case{"Ctrl-C", SIGINT, true}, ending_case{"SIGTERM", SIGTERM, false},
          ending_case{"SIGHUP", SIGHUP, false}}) {
        SCOPED_TRACE(e.name);
        scratch_dir dir;
        dir.write("USERINFO.DAT", sample_text());
        held_directory_lock other_run(dir);
        ASSERT_TRUE(other_run.held());
        pty_session session(dir.path(), quendix_with({"V-SYSOP", "45"}));
        ASSERT_TRUE(session.read_until(
            [&] { return shows_after(session.bytes(), 80, 25, waiting_line, 26); }, time_allowed));
        if (e.typed)
            session.type("\x03");
        else
            ASSERT_EQ(kill(session.pid(), e.signal), 0);
        const pty_run_result run = session.finish();
        EXPECT_EQ(run.status, 128 + e.signal);
        EXPECT_FALSE(run.tty_settings_changed);
        vterm_screen term(80, 25);
        term.feed(run.bytes);
        EXPECT_TRUE(shows(term, waiting_line, 13));
        expect_left_usable(term, 13);
        EXPECT_EQ(dir.read("USERINFO.DAT"), sample_text());
        EXPECT_FALSE(dir.exists("USERINFO.BAK"));
    }
}

// The sample's directory held by another run, and the run on a terminal of
// its own, as a job; `session` once it shows that it waits, else none.
struct job_waiting {
    scratch_dir dir;
    held_directory_lock other_run{dir};
    std::unique_ptr<pty_session> session;

    job_waiting() {
        dir.write("USERINFO.DAT", sample_text());
        if (!other_run.held()) return;
        pty_options options;
        options.as_job = true;
        session =
            std::make_unique<pty_session>(dir.path(), quendix_with({"V-SYSOP", "45"}), options);
        if (!session->read_until(
                [&] { return shows_after(session->bytes(), 80, 25, waiting_line, 26); },
                time_allowed))
            session.reset();
    }
};

// Ctrl-Z while another run holds the directory: while the run is stopped
// the terminal has its settings as found, keys typed then echo as usual;
// continued, the run hides them again, draws its screen anew once the lock
// comes, and ends with the settings as found.
TEST(TerminalWait, StoppedMeanwhileAndContinued) {
    QUENDIX_POSIX_ONLY("the test holds the directory's lock with flock");
    job_waiting job;
    ASSERT_TRUE(job.session);
    pty_session& session = *job.session;
    EXPECT_FALSE(session.settings_as_before()) << "keys typed would echo onto the screen";
    session.type("\x1a");
    EXPECT_TRUE(session.read_until([&] { return session.settings_as_before(); }, time_allowed))
        << "stopped with the settings of the run";
    ASSERT_EQ(kill(session.job(), SIGCONT), 0);
    EXPECT_TRUE(session.read_until([&] { return !session.settings_as_before(); }, time_allowed))
        << "continued with keys echoed onto the screen";
    job.other_run.release();
    const pty_run_result run = session.finish();
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.tty_settings_changed);
    EXPECT_TRUE(shows_after(run.bytes, 80, 25, typical_run_screen(), 22));
    EXPECT_EQ(job.dir.read("USERINFO.DAT"), typical_result());
}

// Whether the process is stopped, as /proc tells it.
bool is_stopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t after_name = text.rfind(')');
    return after_name != std::string::npos && after_name + 2 < text.size() &&
           text[after_name + 2] == 'T';
}

// Stopped by SIGSTOP, which it cannot catch, while another run holds the
// directory; meanwhile the shell (here the test) changes a setting of the
// terminal. Continued, the run ends with that setting kept: it puts back
// only the echo it hid.
TEST(TerminalWait, SettingsChangedWhileStoppedAreKept) {
    QUENDIX_POSIX_ONLY("SIGSTOP and a terminal's settings are POSIX's");
    job_waiting job;
    ASSERT_TRUE(job.session);
    pty_session& session = *job.session;
    ASSERT_EQ(kill(session.job(), SIGSTOP), 0);
    const auto deadline = std::chrono::steady_clock::now() + time_allowed;
    while (!is_stopped(session.job()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(is_stopped(session.job()));
    const int device = open(session.device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(device, 0);
    termios changed{};
    ASSERT_EQ(tcgetattr(device, &changed), 0);
    const cc_t erase = changed.c_cc[VERASE] == 0x08 ? 0x7F : 0x08;
    changed.c_cc[VERASE] = erase;
    ASSERT_EQ(tcsetattr(device, TCSANOW, &changed), 0);
    ASSERT_EQ(kill(session.job(), SIGCONT), 0);
    job.other_run.release();
    close(device);
    const pty_run_result run = session.finish();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.settings_after.c_cc[VERASE], erase) << "the shell's change undone";
    EXPECT_NE(run.settings_after.c_lflag & ECHO, 0u) << "the echo not put back";
    EXPECT_EQ(job.dir.read("USERINFO.DAT"), typical_result());
}

// The call of each line of a trace, in order ("" for a signal's line).
std::vector<std::string> calls_in(const std::string& trace) {
    static const std::regex call(R"(^\d+\s+([a-z_][a-z0-9_]*)\()");
    std::vector<std::string> calls;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        std::smatch found;
        calls.push_back(std::regex_search(line, found, call) ? found[1].str() : "");
    }
    return calls;
}

// The cleared screen and the banner go to the terminal in one write before
// the first call on the user file, and are all there at that call.
TEST(TerminalBanner, OnTheTerminalBeforeTheUserFileIsLookedAt) {
    QUENDIX_REQUIRE_STRACE();
    const auto traced_run =
        [](const std::vector<injection>& faults, bool as_job,
           const std::function<void(pty_session&, const std::string&)>& meanwhile) {
            scratch_dir dir;
            scratch_dir record;
            dir.write("USERINFO.DAT", sample_text());
            const std::string trace = (record / "trace").string();
            const auto real = std::filesystem::canonical(dir.path());
            pty_options options;
            options.as_job = as_job;
            pty_session session(
                dir.path(),
                [&](const std::string& device) {
                    return concat(
                        strace_watching({device, "USERINFO.DAT", (real / "USERINFO.DAT").string()},
                                        faults, trace),
                        quendix_with({"V-SYSOP", "45"}));
                },
                options);
            meanwhile(session, trace);
            const pty_run_result run = session.finish();
            EXPECT_EQ(run.status, 0);
            EXPECT_TRUE(shows_after(run.bytes, 80, 25, typical_run_screen(), 22));
            return file_text(trace);
        };

    // Where the first call on the user file comes among the traced calls.
    const std::string recorded_trace =
        traced_run({}, false, [](pty_session&, const std::string&) {});
    std::istringstream in(recorded_trace);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::vector<std::string> calls = calls_in(recorded_trace);
    std::size_t first = 0;
    while (first < lines.size() && lines[first].find("USERINFO.DAT") == std::string::npos) ++first;
    ASSERT_LT(first, lines.size()) << recorded_trace;
    // One write of the screen.
    int screen_writes_before = 0;
    for (std::size_t i = 0; i < first; ++i)
        if (calls[i] == "write") ++screen_writes_before;
    EXPECT_EQ(screen_writes_before, 1) << recorded_trace;
    const std::string& call = calls[first];
    const long when = std::count(calls.begin(), calls.begin() + static_cast<long>(first), call) + 1;

    // The run stopped at that call: the terminal shows the banner.
    const injection stop{recorded(call), "signal=STOP", std::to_string(when)};
    traced_run({stop}, true, [&](pty_session& session, const std::string& trace) {
        ASSERT_TRUE(session.read_until(
            [&] {
                return file_text(trace).find("--- stopped by SIGSTOP ---") != std::string::npos;
            },
            time_allowed))
            << file_text(trace);
        EXPECT_TRUE(fired(stop, file_text(trace))) << file_text(trace);
        EXPECT_TRUE(session.read_until(
            [&] { return shows_after(session.bytes(), 80, 25, expected_screen(), 26); },
            time_allowed))
            << shows_after(session.bytes(), 80, 25, expected_screen(), 26);
        ASSERT_EQ(kill(traced_pid(file_text(trace)), SIGCONT), 0);
    });
}

// A terminal set non-blocking (as board software sets its line) and full
// when the run starts: the run waits until it takes more, every byte
// arrives, and the run completes.
TEST(TerminalSlow, FullNonBlockingTerminalGetsEveryByte) {
    QUENDIX_POSIX_ONLY("a non-blocking descriptor is POSIX's");
    pty_options usual_options;
    scratch_dir plain_dir;
    plain_dir.write("USERINFO.DAT", sample_text());
    pty_session plain(plain_dir.path(), quendix_with({"V-SYSOP", "45"}), usual_options);
    const pty_run_result usual = plain.finish();
    ASSERT_EQ(usual.status, 0);

    scratch_dir dir;
    dir.write("USERINFO.DAT", sample_text());
    pty_options options = usual_options;
    options.full_and_non_blocking = true;
    pty_session session(dir.path(), quendix_with({"V-SYSOP", "45"}), options);
    // Long enough for the run to find the terminal full.
    std::this_thread::sleep_for(300ms);
    const pty_run_result run = session.finish();
    EXPECT_EQ(run.status, 0);
    EXPECT_GT(run.bytes.size(), usual.bytes.size());
    EXPECT_FALSE(usual.bytes.empty());
    EXPECT_TRUE(run.bytes.ends_with(usual.bytes));
    EXPECT_EQ(dir.read("USERINFO.DAT"), typical_result());
}

// Output stopped before the run starts, as Ctrl-S stops it: the first
// write blocks. SIGTERM ends the run within a second all the same, its lock
// goes with it, so that the next run goes ahead at once, and the user file
// is whole.
TEST(TerminalSlow, StoppedOutputHoldsNeitherTheRunNorTheLock) {
    QUENDIX_POSIX_ONLY("tcflow stops a POSIX terminal");
    scratch_dir dir;
    dir.write("USERINFO.DAT", sample_text());
    pty_options options;
    options.output_stopped = true;
    pty_session session(dir.path(), quendix_with({"V-SYSOP", "45"}), options);
    // Long enough for the run to block in its first write.
    session.read_for(500ms);
    EXPECT_EQ(session.bytes(), "");
    const auto asked = clock_type::now();
    ASSERT_EQ(kill(session.pid(), SIGTERM), 0);
    const pty_run_result run = session.finish();
    const auto took = clock_type::now() - asked;
    EXPECT_EQ(run.status, 128 + SIGTERM);
    EXPECT_LT(took, 1s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                        << " ms";
    EXPECT_FALSE(run.tty_settings_changed);
    EXPECT_EQ(dir.read("USERINFO.DAT"), sample_text());

    const auto next_started = clock_type::now();
    pty_session next(dir.path(), quendix_with({"V-SYSOP", "45"}));
    const pty_run_result next_run = next.finish();
    EXPECT_EQ(next_run.status, 0);
    EXPECT_LT(clock_type::now() - next_started, 5s);
    EXPECT_EQ(next_run.bytes.find("is being changed by another run"), std::string::npos);
    EXPECT_TRUE(shows_after(next_run.bytes, 80, 25, typical_run_screen(), 22));
    EXPECT_EQ(dir.read("USERINFO.DAT"), typical_result());
}

} // namespace
