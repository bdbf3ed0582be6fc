#pragma once
#include "dosbox_session.hpp"
#include "support/expected_screen.hpp"

#include <gtest/gtest.h>

namespace quendix::testing {

// Every cell of the text page as the expected screen has it: the glyph, the
// foreground where one is stated, a black background and no blink (the
// attribute of DOS's start, 07h, where nothing was drawn); then the cursor,
// where the prompt will come.
::testing::AssertionResult shows(const dos_run_result& run, const expected_screen& screen,
                                 int prompt_row);

} // namespace quendix::testing
