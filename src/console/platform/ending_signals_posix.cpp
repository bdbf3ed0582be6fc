#include "console/platform/ending_signals.hpp"

#include "console/ending.hpp"
#include "console/platform/die_of_signal.hpp"

#include <atomic>
#include <csignal>

namespace quendix::ending_signals {
namespace {

// The files go, then the signal takes its usual effect, with its status.
void end_on_signal(int signal) {
    run_ending_hook();
    die_of_signal(signal);
}

// Plain data, set before a handler can see it.
void (*volatile handler_in_force)(int) = end_on_signal;
bool caught = false;

extern "C" void on_ending_signal(int signal) {
    handler_in_force(signal);
}

} // namespace

void catch_all() {
    if (caught) return;
    caught = true;
    struct sigaction ours {};
    ours.sa_handler = on_ending_signal;
    sigemptyset(&ours.sa_mask);
    constexpr int ending[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
    for (const int signal : ending) sigaddset(&ours.sa_mask, signal);
    sigaddset(&ours.sa_mask, SIGTSTP);
    // No SA_RESTART: a write blocked on a terminal returns to be ended.
    ours.sa_flags = 0;
    // Held while they are caught: one ignored at start that comes before it
    // is ignored again waits, and the ignore then drops it.
    sigset_t before;
    sigprocmask(SIG_BLOCK, &ours.sa_mask, &before);
    for (const int signal : ending) {
        struct sigaction was {};
        if (sigaction(signal, &ours, &was) == 0 && was.sa_handler == SIG_IGN)
            sigaction(signal, &was, nullptr);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void hand_to(void (*handler)(int)) {
    catch_all();
    handler_in_force = handler;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

} // namespace quendix::ending_signals
