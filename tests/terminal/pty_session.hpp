#pragma once
#include "terminal/pty_run.hpp"

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <vector>

namespace quendix::testing {

struct pty_options {
    int columns = 80;
    int rows = 25;
    error_stream err = error_stream::terminal;
    // Off: the line discipline leaves a line feed as it is (no ONLCR).
    bool newline_returns = true;
    // TERM, or none at all.
    std::optional<std::string> term = "xterm";
    // Keys typed ahead, the locale.
    pty_terminal terminal;
    // The terminal's descriptor non-blocking, as board software may set
    // its line, and its output buffer filled up before the command starts:
    // what filled it is the first thing read back.
    bool full_and_non_blocking = false;
    // The command runs as a shell's foreground job: in a process group of
    // its own below the terminal's session leader, so that a stop from the
    // keyboard stops it (the kernel drops one for a group without a shell).
    bool as_job = false;
    // Output stopped before the command starts, as Ctrl-S stops it.
    bool output_stopped = false;
    // A link that holds each byte this long on its way, in each direction:
    // half the round trip. What the terminal receives and the keys typed
    // reach their end that much later.
    std::chrono::milliseconds half_round_trip{0};
};

// A command running on a fresh pseudo-terminal (standard input and output
// on it, standard error as chosen), read while it runs.
class pty_session {
  public:
    pty_session(const std::filesystem::path& dir, std::vector<std::string> argv,
                const pty_options& options = {});
    // The command as made for the terminal's device (/dev/pts/N).
    pty_session(const std::filesystem::path& dir,
                const std::function<std::vector<std::string>(const std::string& device)>& argv,
                const pty_options& options = {});
    ~pty_session();
    pty_session(const pty_session&) = delete;
    pty_session& operator=(const pty_session&) = delete;

    pid_t pid() const { return pid_; }
    // With `as_job`, the job's process (group); pid() is then its "shell".
    pid_t job() const { return job_; }
    // The terminal's device, as /dev/pts/N.
    const std::string& device() const { return device_; }

    // Reads what arrives until `done` holds, the command's side is closed,
    // or the time is up; returns whether `done` held.
    bool read_until(const std::function<bool()>& done, std::chrono::milliseconds limit);
    void read_for(std::chrono::milliseconds time) {
        read_until([] { return false; }, time);
    }
    // Everything the terminal side received so far, in order.
    const std::string& bytes() const { return result_.bytes; }
    // Keys typed now, on the terminal's side of the link.
    void type(std::string_view keys);
    // Whether the terminal's settings are now as they were before the command.
    bool settings_as_before() const;

    // Reads until the command has exited and the terminal's last user has
    // closed it, and waits for it.
    pty_run_result finish();

  private:
    void read_available(int timeout_ms);
    void pass_on_what_is_due(bool all);

    pid_t pid_ = -1;
    pid_t job_ = -1;
    int master_ = -1;
    int err_read_ = -1;
    std::string device_;
    pty_run_result result_;
    termios settings_before_{};
    std::chrono::milliseconds half_round_trip_{0};
    struct in_flight {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
    };
    std::deque<in_flight> to_terminal_;
    std::deque<in_flight> keys_;
};

} // namespace quendix::testing
