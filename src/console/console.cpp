#include "console/console.hpp"

#include "console/fd_output.hpp"
#include "console/text_backend.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace quendix {
namespace {

bool same_terminal(int a, int b) {
    struct stat sa {};
    struct stat sb {};
    return isatty(a) && isatty(b) && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 &&
           sa.st_rdev == sb.st_rdev;
}

// The terminal's width where it holds our 80 x 25 cells, 0 where it is
// smaller. A terminal that does not know its size is taken to be 80 x 25.
int usable_width(int fd) {
    struct winsize size {};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return screen_columns;
    return size.ws_col >= screen_columns && size.ws_row >= screen_rows ? size.ws_col : 0;
}

// Whether the terminal turns a line feed into a carriage return and a line feed.
bool newline_returns(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) return true;
    return (settings.c_oflag & OPOST) && (settings.c_oflag & ONLCR);
}

// A closed standard descriptor would be given to the next file we open, and
// the screen or the error report would then be written into that file.
void keep_standard_descriptors_open() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null_fd = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null_fd >= 0 && null_fd != fd) close(null_fd);
    }
}

} // namespace

console::console(output mode, bool report_on_screen, bool newline_returns, int terminal_columns)
    : model_(mode == output::terminal ? terminal_default_attr : text_attr{}), mode_(mode),
      report_on_screen_(report_on_screen), newline_returns_(newline_returns),
      terminal_columns_(terminal_columns) {}

console console::for_standard_output() {
    keep_standard_descriptors_open();
    // A reader that went away must not turn a finished run into a killed one.
    signal(SIGPIPE, SIG_IGN);
    const int width = isatty(STDOUT_FILENO) ? usable_width(STDOUT_FILENO) : 0;
    if (width != 0)
        return console(output::terminal, same_terminal(STDOUT_FILENO, STDERR_FILENO),
                       newline_returns(STDOUT_FILENO), width);
    return console(output::text, false, false, 0);
}

void console::report_system_error(int error_number) {
    std::string report = "Program Return: ";
    report += error_number == 0 ? "Unknown error" : std::strerror(error_number);
    report += '\n';
    if (!report_on_screen_) {
        write_all(STDERR_FILENO, report);
        return;
    }
    write_all(STDOUT_FILENO, terminal_.update(model_));
    write_all(STDERR_FILENO, report);
    if (newline_returns_) report.insert(report.size() - 1, 1, '\r');
    terminal_.record_foreign_text(model_, report, terminal_columns_);
}

void console::finish() {
    // Nobody is left to tell when the screen itself cannot be written.
    if (mode_ == output::terminal)
        write_all(STDOUT_FILENO, terminal_.finish(model_));
    else
        write_all(STDOUT_FILENO, screen_as_text(model_));
}

} // namespace quendix
