#include "driver/help_text.hpp"

namespace quendix {

// Help is asked for as Windows commands are asked, and the manual is the
// README.txt beside quendix.exe.
const std::string_view options_list = "--security=LEVEL --time=MINUTES --show --version /? --;";
const std::string_view more_help = "see README.txt";

} // namespace quendix
