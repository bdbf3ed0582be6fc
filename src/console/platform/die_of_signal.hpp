#pragma once
// The end a signal asks for, once our own clean-up is done: its usual
// effect, so that the shell sees the run ended by it, else status 128 + N.
// Safe in a signal handler.
#include <csignal>

namespace quendix {

[[noreturn]] void die_of_signal(int signal);

// The signal's usual effect, now: its handler the default, the signal let
// through and raised. Where that effect is a stop, the call returns once the
// run is continued; `mask_before` then has the signals held before it.
void take_usual_effect(int signal, sigset_t& mask_before);

} // namespace quendix
