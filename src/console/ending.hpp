#pragma once
#include "console/console.hpp"

namespace quendix {

// Every ending: the attribute of the start back in force, the screen out, the
// process gone with its status (0 after a completed run, 1 after any other).
[[noreturn]] void end_run(console& con, text_attr startup_attribute, int status);

[[noreturn]] inline void failure_ending(console& con, text_attr startup_attribute) {
    end_run(con, startup_attribute, 1);
}

} // namespace quendix
