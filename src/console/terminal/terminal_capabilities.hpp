#pragma once
#include "console/platform/terminal_environment.hpp"

#include <cstddef>
#include <optional>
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

// A compiled terminfo entry (the format of term(5), with 16-bit or 32-bit
// numbers) from the start of its file, `file_size` bytes in all; nothing
// where the file is no such entry. The start holds at least the header,
// the names, the flags and the numbers of any entry tic writes.
struct terminfo_entry {
    // Generic or hard-copy: terminfo's own set-up refuses such an entry.
    bool refused = false;
    terminal_capabilities capabilities;
};
std::optional<terminfo_entry> read_terminfo_entry(std::string_view start, std::size_t file_size);

// From the terminal's terminfo entry where there is one, looked up where
// terminfo looks (TERMINFO, ~/.terminfo, TERMINFO_DIRS, then the system's
// directories), else by name.
terminal_capabilities
capabilities_of(const char* term, const terminal_environment& env = read_terminal_environment());

} // namespace quendix
