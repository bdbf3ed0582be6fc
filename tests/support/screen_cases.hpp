#pragma once
// The runs whose whole screen is checked, one table for every way the screen
// reaches the user: the plain text (the end-to-end tests) and a terminal
// (the terminal tests).
#include "support/expected_screen.hpp"
#include "support/scratch_dir.hpp"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace quendix::testing {

struct screen_case {
    std::string name;
    // Makes the directory the run starts in.
    std::function<void(const scratch_dir&)> prepare;
    std::vector<std::string> args;
    int status;
    // Draws what the run leaves on the banner's screen. `report` is the
    // system error report as it stands there: empty where standard error
    // goes elsewhere.
    std::function<void(expected_screen&, std::u32string_view report)> draw;
    // The run's system error report without its line feed; empty: none.
    std::u32string report;
    // The row a terminal's prompt takes after the run, the report on the screen.
    int prompt_row;
    // Checks what the run left in the directory; may be empty.
    std::function<void(const scratch_dir&)> check = {};
};

std::vector<screen_case> screen_cases();
void PrintTo(const screen_case& c, std::ostream* os);

// The screen the case leaves, with the report on it or not.
expected_screen screen_of(const screen_case& c, bool report_on_screen);

// Bytes that a terminal would obey, as the sample's values; each must show
// as its code page 437 glyph. And the run's screen with them.
extern const std::string hostile_security_level;
extern const std::string hostile_time_left;
expected_screen hostile_run_screen();

// The system's text for a directory opened as a file: the same length on
// both systems, so that a report wraps at the same place.
std::u32string directory_error();

// Makes the sample the user file.
void put_sample(const scratch_dir& dir);

} // namespace quendix::testing
