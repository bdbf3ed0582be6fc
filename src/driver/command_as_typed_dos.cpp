#include "driver/command_as_typed.hpp"

namespace quendix {

const std::string_view usage_form = "QUENDIX <new security> <time left>";
const std::string_view usage_example = "QUENDIX V-SYSOP 45";

} // namespace quendix
