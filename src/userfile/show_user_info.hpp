#pragma once
#include "console/console.hpp"
#include "userfile/file_names.hpp"

namespace quendix {

// Shows the values of the settable lines as the user file holds them, each
// on its report row, and ends the run with status 0. Reads the user file
// whole, as the update pass would, but makes, changes and locks nothing; a
// user file that cannot be read or is too short ends the run as it would
// end the update.
[[noreturn]] void show_user_info(console& con, text_attr startup_attribute,
                                 const user_file_names& names);

} // namespace quendix
