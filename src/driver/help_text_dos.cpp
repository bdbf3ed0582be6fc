#include "driver/help_text.hpp"

namespace quendix {

// Help is asked for as DOS commands are asked, and the manual is the
// README.TXT beside QUENDIX.COM.
const std::string_view options_list = "--security=LEVEL --time=MINUTES --show --version /? --;";
const std::string_view more_help = "see README.TXT";

} // namespace quendix
