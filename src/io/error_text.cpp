#include "io/error_text.hpp"

namespace quendix {

std::string error_text(int error_number) {
    if (error_number == 0) return "Unknown error";
    std::string text = system_error_text(error_number);
    return text.empty() ? "Unknown error " + std::to_string(error_number) : text;
}

} // namespace quendix
