#include "driver/help_text.hpp"

namespace quendix {

const std::string_view options_list = "--security=LEVEL --time=MINUTES --show --version --help --;";
const std::string_view more_help = "see quendix(1)";

} // namespace quendix
