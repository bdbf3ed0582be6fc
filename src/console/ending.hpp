#pragma once
#include "console/console.hpp"

namespace quendix {

// Every ending: the attribute of the start back in force, the screen out, the
// process gone with its status (0 after a completed run, 1 after any other).
// The ending hook runs first.
[[noreturn]] void end_run(console& con, text_attr startup_attribute, int status);

[[noreturn]] inline void failure_ending(console& con, text_attr startup_attribute) {
    end_run(con, startup_attribute, 1);
}

// What the layers above must undo at any ending (the files a run has begun):
// called by end_run, and by whatever ends the run on a signal. The hook must
// be safe to call from a signal handler, and more than once.
using ending_hook = void (*)();
void set_ending_hook(ending_hook hook);
// Async-signal-safe: the hook, where one is set.
void run_ending_hook();

} // namespace quendix
