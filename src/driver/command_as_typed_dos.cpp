#include "driver/command_as_typed.hpp"

namespace quendix {

const std::string_view usage_form = "QUENDIX <new security> <time left>";
const std::string_view usage_example = "QUENDIX V-SYSOP 45";
// Help is asked for as DOS commands are asked, and the manual is the
// README.TXT beside QUENDIX.COM.
const std::string_view options_list = "--security=LEVEL --time=MINUTES --show --version /? --;";
const std::string_view more_help = "see README.TXT";

} // namespace quendix
