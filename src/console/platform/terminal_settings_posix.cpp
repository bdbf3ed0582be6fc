#include "console/platform/terminal_settings.hpp"

namespace quendix::terminal_settings {

bool set_now(int fd, const termios& settings) {
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

} // namespace quendix::terminal_settings
