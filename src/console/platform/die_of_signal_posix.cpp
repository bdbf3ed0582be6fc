#include "console/platform/die_of_signal.hpp"

#include <csignal>
#include <unistd.h>

namespace quendix {

void take_usual_effect(int signal, sigset_t& mask_before) {
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    sigaction(signal, &usual, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, &mask_before);
    raise(signal);
}

void die_of_signal(int signal) {
    sigset_t before;
    take_usual_effect(signal, before);
    _exit(128 + signal);
}

} // namespace quendix
