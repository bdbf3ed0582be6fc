#pragma once
// POSIX terminals only.
#include <termios.h>

namespace quendix::terminal_settings {

// Puts the settings in force at once (TCSANOW); false, with errno set, where
// the terminal refuses them. Only the echo flags ever change here, so that
// nothing is read back to see which of the others the terminal took.
bool set_now(int fd, const termios& settings);

} // namespace quendix::terminal_settings
