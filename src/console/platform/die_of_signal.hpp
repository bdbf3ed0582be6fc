#pragma once
// The end a signal asks for, once our own clean-up is done: its usual
// effect, so that the shell sees the run ended by it, else status 128 + N.
// Safe in a signal handler.

namespace quendix {

[[noreturn]] void die_of_signal(int signal);

} // namespace quendix
