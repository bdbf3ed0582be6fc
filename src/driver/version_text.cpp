#include "driver/version_text.hpp"

#include <algorithm>

namespace quendix {

std::string derive_version_text(std::string_view keyword) {
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string text(keyword);
    // Reversing the tail brings the last digit to the front of it; reversing
    // again from there restores the order and leaves the trailing text behind.
    const auto first = std::find_if(text.begin(), text.end(), is_digit);
    if (first == text.end()) return {};
    std::reverse(first, text.end());
    const auto last = std::find_if(first, text.end(), is_digit);
    std::reverse(last, text.end());
    return std::string(last, text.end());
}

} // namespace quendix
