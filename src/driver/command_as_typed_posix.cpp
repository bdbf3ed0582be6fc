#include "driver/command_as_typed.hpp"

namespace quendix {

const std::string_view usage_form = "quendix <new security> <time left>";
const std::string_view usage_example = "quendix V-SYSOP 45";

} // namespace quendix
