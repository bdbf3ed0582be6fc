#include "driver/command_as_typed.hpp"

namespace quendix {

const std::string_view usage_form = "QUENDIX <new security> <time left>";
const std::string_view usage_example = "QUENDIX V-SYSOP 45";
// Help is asked for as Windows commands are asked, and the manual is the
// README.txt beside quendix.exe.
const std::string_view options_list = "--security=LEVEL --time=MINUTES --show --version /? --;";
const std::string_view more_help = "see README.txt";

} // namespace quendix
