#pragma once
// What the screen shows while another run holds the user file's turn.
#include "console/console.hpp"

#include <string_view>

namespace quendix {

// While another run holds the directory: the user file's name in yellow and
// why the run stands still in white, where a failure text would begin,
// shown at once.
void show_waiting_line(console& con, std::string_view user_file);

// The lock came or the wait ended: the row blank on black again, ready for
// whatever comes there next. Drawn with the next burst.
void blank_waiting_line(console& con);

// Another run kept its turn for the whole wait: the user file's name in
// yellow, why in white, "Program Aborting" in light red, then the failure
// ending. No file has been touched.
[[noreturn]] void abort_on_other_run(console& con, text_attr startup_attribute,
                                     std::string_view user_file);

} // namespace quendix
