#include "io/error_text.hpp"

#include <string_view>

namespace quendix {

std::string error_text(int error_number) {
    constexpr std::string_view unknown = "Unknown error";
    if (error_number == 0) return std::string(unknown);
    std::string text = system_error_text(error_number);
    return text.empty() ? std::string(unknown) + " " + std::to_string(error_number) : text;
}

} // namespace quendix
