#include "console/platform/display.hpp"

#include "console/backends/plain_text_backend.hpp"
#include "console/backends/terminal_backend.hpp"
#include "console/platform/glyph_width_probe.hpp"
#include "console/platform/held_signals.hpp"
#include "console/platform/locale_charset.hpp"
#include "console/platform/report_lines.hpp"
#include "console/platform/terminal_capabilities.hpp"
#include "io/error_text.hpp"
#include "io/write_all.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quendix {

struct display::state {
    // The terminal's bytes where standard output is a terminal that holds
    // our screen, plain text otherwise.
    std::unique_ptr<backend> output;
    text_attr startup;
    int rows = screen_rows;
    // Standard error shows where standard output does.
    bool report_among_output = false;
};

namespace {

bool same_target(int a, int b) {
    struct stat sa {};
    struct stat sb {};
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
    if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && isatty(a) && isatty(b))
        return sa.st_rdev == sb.st_rdev;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Emacs' shell and service managers say "dumb": no cursor movement, no colour.
bool names_a_terminal(const char* term) {
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

struct terminal_size {
    int columns;
    int rows;
};

// A terminal that does not know its size is taken to be 80 x 25.
terminal_size size_of(int fd) {
    struct winsize size {};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return {screen_columns, screen_rows};
    return {size.ws_col, size.ws_row};
}

// One burst, whole: no signal of the keyboard or of kill ends or stops the
// run in the middle of it. Nobody is left to tell when the terminal refuses it.
void write_burst(int fd, std::string_view bytes) {
    if (bytes.empty()) return;
    const held_signals held;
    write_all(fd, bytes);
}

volatile std::sig_atomic_t continued = 0;

extern "C" void note_continue(int) {
    continued = 1;
}

// After a stop the shell has written on the terminal: the next burst draws
// every cell again.
void repaint_after_stop() {
    struct sigaction on_continue {};
    on_continue.sa_handler = note_continue;
    sigemptyset(&on_continue.sa_mask);
    on_continue.sa_flags = SA_RESTART;
    sigaction(SIGCONT, &on_continue, nullptr);
}

// The back end, told first when the run was stopped since its last output.
backend& after_any_stop(backend& output) {
    if (continued != 0) {
        continued = 0;
        output.forget_shown();
    }
    return output;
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

// Text lines on a terminal: in its own set, the frame in ASCII where that
// set is not UTF-8.
glyph_encoder text_glyphs(const terminal_charset& set) {
    return set.utf8 ? glyph_encoder{} : glyph_encoder(set.own_byte, frame_glyphs::ascii);
}

// Real terminals answer at once; one that does not gets the usual drawing.
constexpr auto probe_limit = std::chrono::milliseconds(200);

// The frame one column a character: the box characters where the terminal
// takes UTF-8, else its line-drawing set; ASCII where the terminal drew the
// one it would get two columns wide (some do with either).
glyph_encoder drawing_glyphs(const terminal_charset& set) {
    if (set.utf8) {
        if (probe_glyph_width("\u2550", probe_limit) == glyph_width::wide)
            return glyph_encoder(frame_glyphs::ascii);
        return {};
    }
    const bool wide = probe_glyph_width("\x1b(0q\x1b(B", probe_limit) == glyph_width::wide;
    return glyph_encoder(set.own_byte, wide ? frame_glyphs::ascii : frame_glyphs::line_drawing);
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
    // A pipe or a file gets UTF-8: a log is read later, elsewhere.
    if (isatty(STDOUT_FILENO)) {
        const terminal_charset set = charset_of_locale();
        const terminal_size size = size_of(STDOUT_FILENO);
        const char* term = std::getenv("TERM");
        if (names_a_terminal(term) && size.columns >= screen_columns &&
            size.rows >= screen_rows - 1) {
            const terminal_capabilities caps = capabilities_of(term);
            // Without colours there is no black screen to draw: plain text.
            if (caps.colours) {
                s->rows = size.rows < screen_rows ? size.rows : screen_rows;
                s->output = std::make_unique<terminal_backend>(size.rows, drawing_glyphs(set),
                                                               caps.back_colour_erase);
                repaint_after_stop();
                // A terminal cannot tell the colours of the cell under its
                // cursor: the program starts in the terminal's own colours.
                s->startup = terminal_default_attr;
            }
        }
        if (!s->output) s->output = std::make_unique<plain_text_backend>(text_glyphs(set));
    }
    if (!s->output) s->output = std::make_unique<plain_text_backend>();
    s->report_among_output = same_target(STDOUT_FILENO, STDERR_FILENO);
    return display(std::move(s));
}

text_attr display::startup_attribute() const {
    return state_->startup;
}

int display::rows() const {
    return state_->rows;
}

void display::report_system_error(screen& model, int error_number) {
    std::string report = "Program Return: " + error_text(error_number);
    if (!state_->report_among_output) {
        report += '\n';
        write_burst(STDERR_FILENO, report);
        return;
    }
    // In its place among our rows, from the cursor's column, in pieces the
    // back end can take at once, each in the model's colours.
    backend& output = *state_->output;
    const auto lines = report_lines(report, output.room_for_other_text(model));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool last = i + 1 == lines.size();
        // The piece lands where the burst before it put the cursor.
        const held_signals held;
        write_burst(STDOUT_FILENO, after_any_stop(output).catch_up(model));
        write_burst(STDERR_FILENO, output.other_text(model, lines[i], last));
        output.take_other_text(model, lines[i], last);
    }
}

void display::show(const screen& model) {
    write_burst(STDOUT_FILENO, after_any_stop(*state_->output).show_so_far(model));
}

void display::finish(const screen& model) {
    write_burst(STDOUT_FILENO, after_any_stop(*state_->output).finish(model));
}

} // namespace quendix
