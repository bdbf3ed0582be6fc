#include "terminal/pty_session.hpp"

#include "support/process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quendix::testing {
namespace {

// Long enough for a sanitizer build on a loaded machine; only a hang gets there.
constexpr auto time_allowed = std::chrono::seconds(60);

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// Writes lines to the terminal until it takes no more.
void fill_up(int slave) {
    const std::string line = "earlier output that fills the terminal's buffer\r\n";
    for (;;) {
        const ssize_t n = write(slave, line.data(), line.size());
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n < 0 && errno != EINTR) throw std::runtime_error("filling the terminal failed");
    }
}

// In the new session's leader, before the command starts: the command goes
// on in a new process, in a process group of its own that holds the
// terminal, and its pid is told through `tell`. The leader stays, as a
// shell does, and ends as the command ends; a stopped command is left to be
// continued.
void start_as_job(int tell) {
    int go[2] = {-1, -1};
    if (pipe(go) != 0) _exit(125);
    const pid_t job = fork();
    if (job < 0) _exit(125);
    if (job == 0) {
        close(tell);
        close(go[1]);
        setpgid(0, 0);
        // Only once it holds the terminal.
        char ready = 0;
        if (read(go[0], &ready, 1) != 1) _exit(125);
        close(go[0]);
        return;
    }
    close(go[0]);
    // The leader never starts a program, so the descriptors of the test
    // (a lock held for another run among them) would stay open in it.
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd)
        if (fd != tell && fd != go[1]) close(fd);
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    if (write(tell, &job, sizeof job) != static_cast<ssize_t>(sizeof job)) _exit(125);
    close(tell);
    const char ready = 1;
    if (write(go[1], &ready, 1) != 1) _exit(125);
    close(go[1]);
    int status = 0;
    while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

} // namespace

pty_session::pty_session(const std::filesystem::path& dir, std::vector<std::string> argv,
                         const pty_options& options)
    : pty_session(
          dir, [&](const std::string&) { return std::move(argv); }, options) {}

pty_session::pty_session(
    const std::filesystem::path& dir,
    const std::function<std::vector<std::string>(const std::string& device)>& make_argv,
    const pty_options& options) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(options.columns);
    size.ws_row = static_cast<unsigned short>(options.rows);
    int slave = -1;
    char name[128] = {};
    if (openpty(&master_, &slave, name, nullptr, &size) != 0)
        throw std::runtime_error("openpty failed");
    device_ = name;
    if (!options.newline_returns) {
        termios settings{};
        if (tcgetattr(slave, &settings) != 0) throw std::runtime_error("tcgetattr failed");
        settings.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
        if (tcsetattr(slave, TCSANOW, &settings) != 0) throw std::runtime_error("tcsetattr failed");
    }
    const pty_terminal& terminal = options.terminal;
    half_round_trip_ = options.half_round_trip;
    if (!terminal.typed_ahead.empty() &&
        write(master_, terminal.typed_ahead.data(), terminal.typed_ahead.size()) !=
            static_cast<ssize_t>(terminal.typed_ahead.size()))
        throw std::runtime_error("typing ahead failed");
    if (tcgetattr(slave, &settings_before_) != 0) throw std::runtime_error("tcgetattr failed");
    if (options.full_and_non_blocking) {
        // The flag belongs to the open terminal, which the command shares.
        if (fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK) != 0)
            throw std::runtime_error("fcntl failed");
        fill_up(slave);
    }
    if (options.output_stopped && tcflow(slave, TCOOFF) != 0)
        throw std::runtime_error("tcflow failed");
    // [0] is read here, [1] is the child's standard error.
    int err_pipe[2] = {-1, -1};
    if (options.err == error_stream::pipe && pipe(err_pipe) != 0)
        throw std::runtime_error("pipe failed");
    if (options.err == error_stream::other_terminal &&
        openpty(&err_pipe[0], &err_pipe[1], nullptr, nullptr, &size) != 0)
        throw std::runtime_error("openpty failed");
    int job_pipe[2] = {-1, -1};
    if (options.as_job && pipe(job_pipe) != 0) throw std::runtime_error("pipe failed");

    pid_ = start_process(dir, make_argv(device_), [&] {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        if (options.err == error_stream::terminal) {
            dup2(slave, STDERR_FILENO);
        } else if (options.err == error_stream::null) {
            const int null_fd = open("/dev/null", O_WRONLY);
            dup2(null_fd, STDERR_FILENO);
        } else {
            dup2(err_pipe[1], STDERR_FILENO);
        }
        for (int fd : {master_, slave, err_pipe[0], err_pipe[1], job_pipe[0]})
            if (fd > STDERR_FILENO) close(fd);
        if (options.term)
            setenv("TERM", options.term->c_str(), 1);
        else
            unsetenv("TERM");
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"}) unsetenv(name);
        for (const auto& [name, value] : terminal.locale)
            if (!value.empty()) setenv(name.c_str(), value.c_str(), 1);
        if (options.as_job) start_as_job(job_pipe[1]);
    });
    // The master reports EIO only once no slave descriptor is left open.
    close(slave);
    close_fd(err_pipe[1]);
    err_read_ = err_pipe[0];
    if (options.as_job) {
        close_fd(job_pipe[1]);
        const ssize_t n = read(job_pipe[0], &job_, sizeof job_);
        close_fd(job_pipe[0]);
        if (n != static_cast<ssize_t>(sizeof job_)) throw std::runtime_error("no job started");
    }
}

pty_session::~pty_session() {
    if (pid_ > 0) {
        // A stopped job would wait for ever.
        if (job_ > 0) killpg(job_, SIGKILL);
        kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    close_fd(master_);
    close_fd(err_read_);
}

void pty_session::read_available(int timeout_ms) {
    pass_on_what_is_due(false);
    // Bytes on the link are passed on in time.
    if (!to_terminal_.empty() || !keys_.empty()) timeout_ms = std::min(timeout_ms, 1);
    pollfd pfds[2] = {{master_, POLLIN, 0}, {err_read_, POLLIN, 0}};
    const int ready = poll(pfds, 2, timeout_ms);
    if (ready < 0) {
        if (errno == EINTR) return;
        throw std::runtime_error("poll failed");
    }
    int* fds[2] = {&master_, &err_read_};
    std::string* sinks[2] = {&result_.bytes, &result_.err};
    for (int i = 0; i < 2; ++i) {
        if (*fds[i] < 0 || pfds[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t n = read(*fds[i], buffer, sizeof buffer);
        if (n > 0 && i == 0) {
            to_terminal_.push_back({std::chrono::steady_clock::now() + half_round_trip_,
                                    std::string(buffer, static_cast<std::size_t>(n))});
            pass_on_what_is_due(false);
        } else if (n > 0) {
            sinks[i]->append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            // EIO on the master: the child's side is closed and drained.
            if (i == 0) {
                // What is on the link still arrives.
                pass_on_what_is_due(true);
                // The master reads the settings of the pair after the slave side is gone.
                termios& after = result_.settings_after;
                result_.tty_settings_changed =
                    tcgetattr(master_, &after) != 0 || !same_settings(settings_before_, after);
            }
            close_fd(*fds[i]);
        }
    }
}

bool pty_session::settings_as_before() const {
    termios now{};
    return tcgetattr(master_, &now) == 0 && same_settings(settings_before_, now);
}

void pty_session::type(std::string_view keys) {
    keys_.push_back({std::chrono::steady_clock::now() + half_round_trip_, std::string(keys)});
    pass_on_what_is_due(false);
}

// Bytes whose time on the link is over reach their end; `all`: every byte
// the terminal is sent, as the command's side is gone.
void pty_session::pass_on_what_is_due(bool all) {
    const auto now = std::chrono::steady_clock::now();
    while (!to_terminal_.empty() && (all || to_terminal_.front().due <= now)) {
        result_.bytes += to_terminal_.front().bytes;
        to_terminal_.pop_front();
    }
    while (!keys_.empty() && keys_.front().due <= now && master_ >= 0) {
        const std::string& keys = keys_.front().bytes;
        if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
            throw std::runtime_error("typing failed");
        keys_.pop_front();
    }
}

bool pty_session::read_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || (master_ < 0 && err_read_ < 0)) return false;
        read_available(static_cast<int>(std::min<long long>(left.count(), 20)));
    }
    return true;
}

pty_run_result pty_session::finish() {
    const bool closed =
        read_until([&] { return master_ < 0 && err_read_ < 0; },
                   std::chrono::duration_cast<std::chrono::milliseconds>(time_allowed));
    if (!closed) {
        result_.timed_out = true;
        if (job_ > 0) killpg(job_, SIGKILL);
        kill(pid_, SIGKILL);
    }
    close_fd(master_);
    close_fd(err_read_);
    result_.status = wait_for_exit(pid_);
    pid_ = -1;
    return result_;
}

} // namespace quendix::testing
