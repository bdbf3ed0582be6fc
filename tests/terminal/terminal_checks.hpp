#pragma once
// What the terminal should show, checked cell by cell with colours in the
// terminal emulator, and how a run should leave it.
#include "support/expected_screen.hpp"
#include "terminal/vterm_screen.hpp"

#include <gtest/gtest.h>
#include <string>

namespace quendix::testing {

// Wine hides the cursor while it draws, which the Windows build cannot help.
std::string without_wine_cursor_hiding(std::string bytes);

// Plain text lines as the terminal got them: not one escape byte, and the
// lines of `screen` once the terminal's own carriage returns (ONLCR) are out.
void expect_plain_text(const std::string& bytes, const expected_screen& screen);

// The terminal holds our screen's rows above the prompt's row, blank on
// black with the texts on it, in its top-left 80 columns; every other cell,
// from the prompt's row down and right of column 80, is blank in the
// terminal's own colours. After the terminal scrolled by `scrolled` rows,
// our screen sits that many rows higher.
::testing::AssertionResult shows(const vterm_screen& term, const expected_screen& screen,
                                 int prompt_row, int scrolled = 0);

// After the run the terminal is as the shell wants it: its own colours, the
// cursor shown at column 1 of the row where the prompt belongs, and nothing
// asked of it besides drawing.
void expect_left_usable(const vterm_screen& term, int prompt_row);

} // namespace quendix::testing
