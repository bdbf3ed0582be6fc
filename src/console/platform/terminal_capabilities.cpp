#include "console/platform/terminal_capabilities.hpp"

namespace quendix {

terminal_capabilities capabilities_by_name(std::string_view term) {
    terminal_capabilities caps;
    caps.back_colour_erase = !(term == "screen" || term.starts_with("screen."));
    return caps;
}

} // namespace quendix
