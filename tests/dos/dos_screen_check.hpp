#pragma once
#include "dosbox_session.hpp"
#include "support/expected_screen.hpp"

#include <gtest/gtest.h>

namespace quendix::testing {

// Every cell of the text page as the expected screen has it: the glyph, the
// foreground where one is stated, a black background and no blink; from the
// prompt's row down blanks in `startup`, the attribute of the start; then
// the cursor, at the start of the prompt's row.
::testing::AssertionResult shows(const dos_run_result& run, const expected_screen& screen,
                                 int prompt_row, std::uint8_t startup = 0x07);

} // namespace quendix::testing
