#include "console/platform/terminal_settings.hpp"

#include <cstring>
#include <sys/ioctl.h>

namespace quendix::terminal_settings {
namespace {

// The kernel's own layout of the settings where its terminal calls have the
// generic numbers (x86, ARM, RISC-V and most others): the C library's struct
// begins alike and adds fields of its own. Its tcsetattr reads the settings
// before and after each change; a call of the kernel's is one system call.
static_assert(TCSETS == 0x5402, "this machine's kernel lays the terminal settings out otherwise");
constexpr int kernel_control_characters = 19;
struct kernel_termios {
    tcflag_t c_iflag;
    tcflag_t c_oflag;
    tcflag_t c_cflag;
    tcflag_t c_lflag;
    cc_t c_line;
    cc_t c_cc[kernel_control_characters];
};
static_assert(sizeof(termios::c_cc) >= kernel_control_characters);

} // namespace

bool set_now(int fd, const termios& settings) {
    kernel_termios kernel{};
    kernel.c_iflag = settings.c_iflag;
    kernel.c_oflag = settings.c_oflag;
    kernel.c_cflag = settings.c_cflag;
    kernel.c_lflag = settings.c_lflag;
    kernel.c_line = settings.c_line;
    std::memcpy(kernel.c_cc, settings.c_cc, sizeof kernel.c_cc);
    return ioctl(fd, TCSETS, &kernel) == 0;
}

} // namespace quendix::terminal_settings
