#include "console/platform/terminal_capabilities.hpp"

#include <unistd.h>
// Last: it defines capability names as macros.
#include <term.h>

namespace quendix {

terminal_capabilities capabilities_of(const char* term) {
    int found = 0;
    if (setupterm(term, STDOUT_FILENO, &found) != 0 || found != 1)
        return capabilities_by_name(term == nullptr ? "" : term);
    terminal_capabilities caps;
    // The capabilities by their fixed places in the entry: a look-up by
    // name first sorts every name terminfo has.
    caps.colours = max_colors > 0;
    caps.back_colour_erase = back_color_erase;
    del_curterm(cur_term);
    return caps;
}

} // namespace quendix
