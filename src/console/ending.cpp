/*
 * Settles colours and screen before std::exit, which destroys no local objects.
 */
#include "console/ending.hpp"

#include <cstdlib>

namespace quendix {

void end_run(console& con, text_attr startup_attribute, int status) {
    con.set_text_attribute(startup_attribute);
    con.finish();
    std::exit(status);
}

} // namespace quendix
