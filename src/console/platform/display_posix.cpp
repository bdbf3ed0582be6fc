#include "console/platform/display.hpp"

#include "console/system_report.hpp"

#include "console/backends/plain_text_backend.hpp"
#include "console/backends/terminal_backend.hpp"
#include "console/platform/terminal_guard.hpp"
#include "console/terminal/locale_charset.hpp"
#include "console/terminal/terminal_capabilities.hpp"
#include "io/error_text.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace quendix {

namespace {

bool same_target(int a, int b) {
    struct stat sa {};
    struct stat sb {};
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
    if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && isatty(a) && isatty(b))
        return sa.st_rdev == sb.st_rdev;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

struct display::state {
    // The terminal's bytes where standard output is a terminal that holds
    // our screen, plain text otherwise.
    std::unique_ptr<backend> output;
    // The same back end where it draws on a terminal, else none.
    terminal_backend* terminal = nullptr;
    text_attr startup;
    int rows = screen_rows;
    // Standard error shows where standard output does: looked at when a
    // report is made, which a completed run never does.
    bool report_among_output() {
        if (!report_place_known) among_output = same_target(STDOUT_FILENO, STDERR_FILENO);
        report_place_known = true;
        return among_output;
    }
    bool report_place_known = false;
    bool among_output = false;
};

namespace {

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

// The back end, told first when the run was stopped since its last output.
backend& after_any_stop(backend& output) {
    if (terminal_guard::continued_since_last_look()) output.forget_shown();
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
// set is not UTF-8. A terminal without colours is taken for a serial VT,
// which may read bytes 0x80 to 0x9F as controls: ASCII alone, whatever the
// locale.
glyph_encoder text_glyphs(const terminal_charset& set, bool seven_bits) {
    if (seven_bits) return glyph_encoder(std::array<std::uint8_t, 256>{}, frame_glyphs::ascii);
    return set.utf8 ? glyph_encoder{} : glyph_encoder(set.own_byte, frame_glyphs::ascii);
}

// The frame one column a character, as the C library's wcwidth counts the
// box characters: those where the terminal takes UTF-8, else its
// line-drawing set.
glyph_encoder drawing_glyphs(const terminal_charset& set) {
    if (set.utf8) return {};
    return glyph_encoder(set.own_byte, frame_glyphs::line_drawing);
}

// After a burst that leaves the model so: what a run ended then still
// sends, kept where it is made.
class ending_after {
  public:
    ending_after(const terminal_backend* terminal, const screen& model)
        : size_(terminal != nullptr ? terminal->interrupted_ending(model, bytes_) : 0) {}
    std::string_view bytes() const { return {bytes_, size_}; }

  private:
    char bytes_[terminal_backend::ending_room];
    std::size_t size_;
};

// No screen draws below row 20 and the prompt comes to row 22 at most: a
// terminal of 23 rows (tmux's pane in an 80 x 24 window) holds every screen.
constexpr int rows_needed = 23;

// Before anything is drawn, for the whole process: the standard
// descriptors stay taken, and a reader that went away must not turn a
// finished run into a killed one.
void settle_standard_streams() {
    keep_standard_descriptors_open();
    signal(SIGPIPE, SIG_IGN);
}

// The back end for standard output, and the rows of its screen.
struct output_choice {
    std::unique_ptr<backend> output;
    // The same back end where it draws on a terminal, else none.
    terminal_backend* terminal = nullptr;
    int rows = screen_rows;
};

// A terminal's own back end where its entry is found, shows colours and
// holds the screen; else plain text in the terminal's character set.
output_choice output_for_terminal() {
    const terminal_environment env = read_terminal_environment();
    const terminal_charset set = charset_of_locale(env);
    const terminal_size size = size_of(STDOUT_FILENO);
    const char* term = env.term;
    const bool named = names_a_terminal(term);
    const terminal_capabilities caps = named ? capabilities_of(term, env) : terminal_capabilities{};
    // Without colours there is no black screen to draw: plain text.
    if (!named || !caps.colours || size.columns < screen_columns || size.rows < rows_needed)
        return {std::make_unique<plain_text_backend>(text_glyphs(set, named && !caps.colours))};
    auto output =
        std::make_unique<terminal_backend>(size.rows, drawing_glyphs(set), caps.back_colour_erase);
    terminal_backend* const terminal = output.get();
    return {std::move(output), terminal, size.rows < screen_rows ? size.rows : screen_rows};
}

} // namespace

display::display(std::unique_ptr<state> s) : state_(std::move(s)) {}
display::display(display&&) noexcept = default;
display& display::operator=(display&&) noexcept = default;
display::~display() = default;

display display::for_standard_output() {
    settle_standard_streams();
    auto s = std::make_unique<state>();
    // A pipe or a file gets UTF-8: a log is read later, elsewhere. A
    // terminal is what has settings (isatty asks the same).
    termios settings{};
    const bool on_terminal = tcgetattr(STDOUT_FILENO, &settings) == 0;
    output_choice choice =
        on_terminal ? output_for_terminal() : output_choice{std::make_unique<plain_text_backend>()};
    s->output = std::move(choice.output);
    s->terminal = choice.terminal;
    s->rows = choice.rows;
    if (s->terminal != nullptr) {
        terminal_guard::take(STDOUT_FILENO, settings);
        // A terminal cannot tell the colours of the cell under its cursor:
        // the program starts in the terminal's own colours.
        s->startup = terminal_default_attr;
    }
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
    if (!state_->report_among_output()) {
        report += '\n';
        const ending_after ending(state_->terminal, model);
        terminal_guard::write_burst(STDERR_FILENO, report, {ending.bytes(), ending.bytes()});
        return;
    }
    // Each line in the model's colours.
    backend& output = *state_->output;
    place_report_among_rows(
        output, model, report, [&](std::string_view line, std::size_t, bool last) {
            // The line lands where the burst before it put the cursor.
            const std::string bytes = after_any_stop(output).catch_up(model);
            const ending_after ending(state_->terminal, model);
            terminal_guard::write_burst(STDOUT_FILENO, bytes, {ending.bytes(), ending.bytes()});
            screen with_line = model;
            with_line.write(line);
            if (last) with_line.write("\n");
            const ending_after after_line(state_->terminal, with_line);
            terminal_guard::write_burst(STDERR_FILENO, output.other_text(model, line, last),
                                        {after_line.bytes(), after_line.bytes()});
        });
}

void display::show_so_far(const screen& model) {
    const std::string bytes = after_any_stop(*state_->output).show_so_far(model);
    const ending_after ending(state_->terminal, model);
    terminal_guard::write_burst(STDOUT_FILENO, bytes, {ending.bytes(), ending.bytes()});
}

void display::finish(const screen& model) {
    const std::string bytes = after_any_stop(*state_->output).finish(model);
    // Cut short, the last burst needs the ending as any other; whole, it is one.
    const ending_after cut(state_->terminal, model);
    terminal_guard::write_burst(STDOUT_FILENO, bytes, {{}, cut.bytes()});
    terminal_guard::give_back();
}

} // namespace quendix
