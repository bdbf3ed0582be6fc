#pragma once
#include <string_view>

namespace quendix {

// What the screen's drawing needs to know of the terminal, found once.
struct terminal_capabilities {
    // It shows colours at all.
    bool colours = true;
    // An erase fills with the current background, not the terminal's own.
    bool back_colour_erase = true;
};

// Where the terminal description is not to be had, from TERM alone: GNU
// screen, as named by its default TERM values, erases in its own colours.
terminal_capabilities capabilities_by_name(std::string_view term);

// From the terminal's terminfo entry where there is one, else by name.
terminal_capabilities capabilities_of(const char* term);

} // namespace quendix
