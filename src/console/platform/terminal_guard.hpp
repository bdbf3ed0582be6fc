#pragma once
// POSIX terminals only: the Windows console takes each call whole and echoes
// nothing into our cells.
#include <string_view>
#include <termios.h>

namespace quendix::terminal_guard {

// From now on the run draws on the terminal `fd`, which must be standard
// output. Keys typed there while the screen is ours are not echoed onto it:
// they stay queued, in order, for whatever reads the terminal next. Ctrl-C,
// SIGTERM, SIGHUP and SIGQUIT end the run with the terminal given back (its
// settings as found and the ending of the last burst sent), within a second
// even while a write is blocked; Ctrl-Z stops it the same way, between
// bursts, and `fg` takes the screen again.
// `settings`: the terminal's, just read.
void take(int fd, const termios& settings);

// What a run ended by a signal sends after a burst: `after_whole` where the
// burst went out whole, `after_cut` where it was cut short. Each at most 64 bytes.
struct endings {
    std::string_view after_whole;
    std::string_view after_cut;
};

// Writes one burst whole, through partial writes and interruptions; a
// signal that ends or stops the run takes effect after it, or, where the
// terminal does not take it, cuts it short. Returns false, with errno set,
// when the file refuses the bytes.
bool write_burst(int fd, std::string_view bytes, endings ending = {});

// The last burst is out: the terminal's settings as found, and nothing left
// to send at any ending.
void give_back();

// Whether the run was stopped and continued since the last call: the shell
// wrote on the terminal meanwhile.
bool continued_since_last_look();

} // namespace quendix::terminal_guard
