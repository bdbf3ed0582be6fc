#include "console/ending.hpp"

#include <csignal>
#include <cstdlib>

namespace quendix {
namespace {

// Read by signal handlers: set once, before any file is begun.
ending_hook volatile the_hook = nullptr;

} // namespace

void set_ending_hook(ending_hook hook) {
    the_hook = hook;
}

void run_ending_hook() {
    if (const ending_hook hook = the_hook) hook();
}

void end_run(console& con, text_attr startup_attribute, int status) {
    run_ending_hook();
    con.set_text_attribute(startup_attribute);
    con.finish();
    // Everything is out: nothing of the C library's own ending (its streams'
    // flush, the hooks of static objects) is left for this program to need.
    std::_Exit(status);
}

} // namespace quendix
