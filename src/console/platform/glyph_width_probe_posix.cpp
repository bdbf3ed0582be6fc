#include "console/platform/glyph_width_probe.hpp"

#include "console/platform/held_signals.hpp"
#include "io/write_all.hpp"

#include <cerrno>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace quendix {
namespace {

bool input_is_our_terminal() {
    struct stat in {};
    struct stat out {};
    if (!isatty(STDIN_FILENO) || fstat(STDIN_FILENO, &in) != 0 || fstat(STDOUT_FILENO, &out) != 0)
        return false;
    // A run in the background would be stopped for touching the terminal.
    return S_ISCHR(in.st_mode) && in.st_rdev == out.st_rdev && tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Bytes that were not the answer go back into the input, where the
// system allows it, for whoever reads next.
void give_back(const std::string& bytes) {
    for (const char c : bytes) ioctl(STDIN_FILENO, TIOCSTI, &c);
}

constexpr std::size_t shortest_answer = 6;

// Reads the answer ESC [ row ; column R and returns its column, 0 where no
// answer came in time or other input came first.
int answered_column(std::chrono::steady_clock::time_point deadline) {
    std::string got;
    int column = 0;
    bool in_column = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        // No more than the shortest answer still needs, ESC [ 1 ; 1 R in
        // all: what follows the answer is not ours.
        char bytes[shortest_answer];
        const std::size_t wanted = got.size() < shortest_answer ? shortest_answer - got.size() : 1;
        const ssize_t n = read(STDIN_FILENO, bytes, wanted);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t k = 0; k < n; ++k) {
            const char c = bytes[k];
            got += c;
            const std::size_t at = got.size() - 1;
            const bool fits = at == 0   ? c == '\x1b'
                              : at == 1 ? c == '['
                                        : (c >= '0' && c <= '9') || (c == ';' && !in_column) ||
                                              (c == 'R' && in_column);
            if (!fits || got.size() > 16) {
                got.append(bytes + k + 1, static_cast<std::size_t>(n - k - 1));
                give_back(got);
                return 0;
            }
            if (c == ';') in_column = true;
            // Beyond any screen's width the digits stop counting: such a
            // column tells nothing, and must not wrap round to a small one.
            if (in_column && c >= '0' && c <= '9' && column < 1000)
                column = column * 10 + (c - '0');
            if (c == 'R') return column;
        }
    }
    give_back(got);
    return 0;
}

} // namespace

glyph_width probe_glyph_width(std::string_view glyph, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    if (!input_is_our_terminal()) return glyph_width::unknown;
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return glyph_width::unknown;
    // Ctrl-C, Ctrl-Z or a hang-up during the wait take effect after it, once
    // the terminal echoes and reads lines again: no run leaves it unechoed.
    const held_signals held;
    // The answer comes as input: unechoed, and readable before a line ends.
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) != 0) return glyph_width::unknown;
    int waiting = 0;
    int column = 0;
    // Typed ahead (readable now that lines need not end): not asked.
    if (ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting == 0) {
        std::string ask = "\r";
        ask += glyph;
        ask += "\x1b[6n\r\x1b[2X";
        if (write_all(STDOUT_FILENO, ask)) column = answered_column(deadline);
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    if (column == 2) return glyph_width::narrow;
    if (column == 3) return glyph_width::wide;
    return glyph_width::unknown;
}

} // namespace quendix
