#include "console/platform/held_signals.hpp"

#include <initializer_list>

namespace quendix {

held_signals::held_signals() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &before_);
}

held_signals::~held_signals() {
    sigprocmask(SIG_SETMASK, &before_, nullptr);
}

} // namespace quendix
