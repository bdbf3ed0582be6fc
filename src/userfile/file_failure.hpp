#pragma once
#include "console/console.hpp"

#include <string_view>

namespace quendix {

// A file operation failed: "<what>" in white, the file's name in yellow,
// the system error report and "Program Aborting" in light red, then the
// failure ending.
[[noreturn]] void abort_on_file(console& con, text_attr startup_attribute, std::string_view what,
                                std::string_view name, int error_number);

// The user file ended before its last line: how many lines were read whole,
// then the failure ending.
[[noreturn]] void abort_short_file(console& con, text_attr startup_attribute, const char* name,
                                   int lines_read);

// Another program kept the user file open, so that it could not be replaced,
// for the whole wait: its name in yellow, why in white, "Program Aborting" in
// light red, then the failure ending. The user file and the backup are as
// they were.
[[noreturn]] void abort_on_held_file(console& con, text_attr startup_attribute,
                                     std::string_view user_file);

// A file of this run's turn was not what the run made or read when it
// looked again (another program replaced it meanwhile): its name in yellow,
// why in white, "Program Aborting" in light red, then the failure ending.
// Nothing of anybody else's has been removed.
[[noreturn]] void abort_on_changed_file(console& con, text_attr startup_attribute,
                                        std::string_view name);

} // namespace quendix
