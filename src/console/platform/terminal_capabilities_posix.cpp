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
    // terminfo's interface takes its names as writable strings.
    char colour_count[] = "colors";
    char erases_in_colour[] = "bce";
    caps.colours = tigetnum(colour_count) > 0;
    caps.back_colour_erase = tigetflag(erases_in_colour) > 0;
    del_curterm(cur_term);
    return caps;
}

} // namespace quendix
