/*
 * Supplies the wording that the usage and help screens print on POSIX systems, with a manual page
 * to read further.
 */
#include "driver/command_as_typed.hpp"

namespace quendix {

const std::string_view usage_form = "quendix <new security> <time left>";
const std::string_view usage_example = "quendix V-SYSOP 45";
const std::string_view options_list = "--security=LEVEL --time=MINUTES --show --version --help --;";
const std::string_view more_help = "see quendix(1)";

} // namespace quendix
