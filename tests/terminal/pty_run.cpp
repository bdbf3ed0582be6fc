#include "terminal/pty_run.hpp"

#include "support/command_under_test.hpp"
#include "support/process.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <termios.h>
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

// Answers each request for the cursor's position that arrived since
// `scanned`, as the kind of terminal asked for.
void answer_position_requests(int master, const std::string& bytes, std::size_t& scanned,
                              position_answer answer) {
    const std::string request = "\x1b[6n";
    for (auto at = bytes.find(request, scanned); at != std::string::npos;
         at = bytes.find(request, at + 1)) {
        const std::string reply = answer == position_answer::wide        ? "\x1b[1;3R"
                                  : answer == position_answer::interrupt ? "\x03"
                                                                         : "\x1b[1;2R";
        if (answer != position_answer::never &&
            write(master, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size()))
            throw std::runtime_error("answering the cursor position failed");
    }
    // A request split between two reads is found on the next.
    scanned = bytes.size() < request.size() ? 0 : bytes.size() - request.size() + 1;
}

} // namespace

pty_run_result run_quendix_on_pty(const std::filesystem::path& dir,
                                  const std::vector<std::string>& args, int columns, int rows,
                                  error_stream err, bool newline_returns,
                                  const std::optional<std::string>& term,
                                  const pty_terminal& terminal) {
    std::vector<std::string> argv = quendix_command();
    argv.insert(argv.end(), args.begin(), args.end());
    return run_on_pty(dir, argv, columns, rows, err, newline_returns, term, terminal);
}

pty_run_result run_on_pty(const std::filesystem::path& dir, std::vector<std::string> argv,
                          int columns, int rows, error_stream err, bool newline_returns,
                          const std::optional<std::string>& term, const pty_terminal& terminal) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0)
        throw std::runtime_error("openpty failed");
    if (!newline_returns) {
        termios settings{};
        if (tcgetattr(slave, &settings) != 0) throw std::runtime_error("tcgetattr failed");
        settings.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
        if (tcsetattr(slave, TCSANOW, &settings) != 0) throw std::runtime_error("tcsetattr failed");
    }
    if (!terminal.typed_ahead.empty() &&
        write(master, terminal.typed_ahead.data(), terminal.typed_ahead.size()) !=
            static_cast<ssize_t>(terminal.typed_ahead.size()))
        throw std::runtime_error("typing ahead failed");
    termios before{};
    if (tcgetattr(slave, &before) != 0) throw std::runtime_error("tcgetattr failed");
    int err_pipe[2] = {-1, -1};
    if (err == error_stream::pipe && pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");

    const pid_t pid = start_process(dir, argv, [&] {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        if (err == error_stream::terminal) {
            dup2(slave, STDERR_FILENO);
        } else if (err == error_stream::null) {
            const int null_fd = open("/dev/null", O_WRONLY);
            dup2(null_fd, STDERR_FILENO);
        } else {
            dup2(err_pipe[1], STDERR_FILENO);
        }
        for (int fd : {master, slave, err_pipe[0], err_pipe[1]})
            if (fd > STDERR_FILENO) close(fd);
        if (term)
            setenv("TERM", term->c_str(), 1);
        else
            unsetenv("TERM");
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"}) unsetenv(name);
        for (const auto& [name, value] : terminal.locale)
            if (!value.empty()) setenv(name.c_str(), value.c_str(), 1);
    });
    // The master reports EIO only once no slave descriptor is left open.
    close_fd(slave);
    close_fd(err_pipe[1]);

    pty_run_result result;
    std::size_t scanned = 0;
    int fds[2] = {master, err_pipe[0]};
    std::string* sinks[2] = {&result.bytes, &result.err};
    const auto deadline = std::chrono::steady_clock::now() + time_allowed;
    while (fds[0] >= 0 || fds[1] >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd pfds[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
        const int ready = poll(pfds, 2, static_cast<int>(left.count()));
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i] < 0 || pfds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i], buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
                if (i == 0)
                    answer_position_requests(master, result.bytes, scanned, terminal.answer);
            } else if (n == 0 || errno != EINTR) {
                // EIO on the master: the child's side is closed and drained.
                fds[i] = -1;
            }
        }
    }
    // The master reads the settings of the pair after the slave side is gone.
    termios after{};
    result.tty_settings_changed = tcgetattr(master, &after) != 0 || !same_settings(before, after);
    close_fd(master);
    close_fd(err_pipe[0]);
    result.status = wait_for_exit(pid);
    return result;
}

} // namespace quendix::testing
