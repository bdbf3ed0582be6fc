#include "console/display.hpp"

#include "console/fd_output.hpp"
#include "console/terminal_backend.hpp"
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

struct display::state {
    bool terminal = false;
    bool report_on_screen = false;
    bool newline_returns = false;
    int terminal_columns = 0;
    terminal_backend backend;
};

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

display::display(std::unique_ptr<state> s) : state_(std::move(s)) {}
display::display(display&&) noexcept = default;
display& display::operator=(display&&) noexcept = default;
display::~display() = default;

display display::for_standard_output() {
    keep_standard_descriptors_open();
    // A reader that went away must not turn a finished run into a killed one.
    signal(SIGPIPE, SIG_IGN);
    auto s = std::make_unique<state>();
    s->terminal_columns = isatty(STDOUT_FILENO) ? usable_width(STDOUT_FILENO) : 0;
    if (s->terminal_columns != 0) {
        s->terminal = true;
        s->report_on_screen = same_terminal(STDOUT_FILENO, STDERR_FILENO);
        s->newline_returns = newline_returns(STDOUT_FILENO);
    }
    return display(std::move(s));
}

// A terminal cannot tell the colours of the cell under its cursor: the
// program starts in the terminal's own colours.
text_attr display::startup_attribute() const {
    return state_->terminal ? terminal_default_attr : text_attr{};
}

void display::report_system_error(screen& model, int error_number) {
    std::string report = "Program Return: ";
    report += error_number == 0 ? "Unknown error" : std::strerror(error_number);
    report += '\n';
    if (!state_->report_on_screen) {
        write_all(STDERR_FILENO, report);
        return;
    }
    write_all(STDOUT_FILENO, state_->backend.update(model));
    write_all(STDERR_FILENO, report);
    if (state_->newline_returns) report.insert(report.size() - 1, 1, '\r');
    state_->backend.record_foreign_text(model, report, state_->terminal_columns);
}

void display::finish(const screen& model) {
    // Nobody is left to tell when the screen itself cannot be written.
    if (state_->terminal)
        write_all(STDOUT_FILENO, state_->backend.finish(model));
    else
        write_all(STDOUT_FILENO, screen_as_text(model));
}

} // namespace quendix
