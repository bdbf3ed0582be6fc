#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <termios.h>
#include <vector>

namespace quendix::testing {

// Where the child's standard error goes; its standard output is always the
// pseudo-terminal. `other_terminal`: a second pseudo-terminal, as a shell
// in another window would give.
enum class error_stream { terminal, null, pipe, other_terminal };

// The terminal beyond its size: keys typed ahead, and the locale the child
// runs in. The pseudo-terminal stands for a UTF-8 terminal, so the child gets
// LC_ALL=C.UTF-8 unless `locale` sets other variables (LC_ALL, LANG,
// LOCPATH...); a variable given as empty is removed.
struct pty_terminal {
    // Keys typed before the command starts, waiting in its input.
    std::string typed_ahead;
    std::vector<std::pair<std::string, std::string>> locale = {{"LC_ALL", "C.UTF-8"}};
};

struct pty_run_result {
    // The exit status, or 128 plus the signal that ended the process.
    int status = -1;
    // Everything the terminal side received, in order.
    std::string bytes;
    // Standard error, when it went to a pipe or to the other terminal.
    std::string err;
    // The child did not finish in time and was killed.
    bool timed_out = false;
    // The terminal's settings (modes and control characters) differ after the run.
    bool tty_settings_changed = false;
    // The settings themselves after the run, as the terminal's side reads them.
    termios settings_after{};
};

// Runs the built quendix in `dir` on a fresh pseudo-terminal of the given size
// (standard input and output on it, standard error as chosen) and reads until
// the child has exited and the terminal's last user has closed it. With
// `newline_returns` off the terminal's line discipline leaves a line feed as
// it is instead of adding a carriage return (no ONLCR). TERM is set to
// `term`, or removed where there is none.
pty_run_result run_quendix_on_pty(const std::filesystem::path& dir,
                                  const std::vector<std::string>& args, int columns, int rows,
                                  error_stream err = error_stream::terminal,
                                  bool newline_returns = true,
                                  const std::optional<std::string>& term = "xterm",
                                  const pty_terminal& terminal = {});

// The same for any command, given with its arguments.
pty_run_result run_on_pty(const std::filesystem::path& dir, std::vector<std::string> argv,
                          int columns, int rows, error_stream err = error_stream::terminal,
                          bool newline_returns = true,
                          const std::optional<std::string>& term = "xterm",
                          const pty_terminal& terminal = {});

} // namespace quendix::testing
