#pragma once
// What the terminal should show after a run, cell by cell with colours, and
// the checks that compare it with a libvterm screen.
#include "terminal/vterm_screen.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quendix::testing {

// The palette index each DOS colour shows as.
constexpr int black = 0;        // DOS 0
constexpr int cyan = 6;         // DOS 3
constexpr int light_grey = 7;   // DOS 7
constexpr int light_blue = 12;  // DOS 9
constexpr int light_green = 10; // DOS 10
constexpr int light_cyan = 14;  // DOS 11
constexpr int light_red = 9;    // DOS 12
constexpr int yellow = 11;      // DOS 14
constexpr int white = 15;       // DOS 15

// A text at (column, row) in one foreground colour on black. Later items
// overwrite earlier ones, as later writes do on the screen.
struct text_item {
    int column;
    int row;
    std::u32string text;
    int colour;
};

std::vector<text_item> banner();
std::vector<text_item> with_banner(const std::vector<text_item>& texts);

// What the typical run `V-SYSOP 45` on the sample file leaves below the banner.
extern const std::vector<text_item> typical_run_texts;

// The system's text for a directory opened as the user file: the same
// length on both systems, so the report wraps at the same place.
std::u32string directory_error();
// The same for a directory where the old backup was, which is deleted.
std::u32string backup_directory_error();

// Wine hides the cursor while it draws, which the Windows build cannot help.
std::string without_wine_cursor_hiding(std::string bytes);

// The terminal holds our screen's rows above the prompt's row, blank on
// black with the items on it, in its top-left 80 columns; every other cell,
// from the prompt's row down and right of column 80, is blank in the
// terminal's own colours. After the terminal scrolled by `scrolled` rows,
// our screen sits that many rows higher.
::testing::AssertionResult shows(const vterm_screen& term, const std::vector<text_item>& items,
                                 int prompt_row, int scrolled = 0);

// After the run the terminal is as the shell wants it: its own colours, the
// cursor shown at column 1 of the row where the prompt belongs, and nothing
// asked of it besides drawing.
void expect_left_usable(const vterm_screen& term, int prompt_row);

} // namespace quendix::testing
