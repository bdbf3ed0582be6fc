#include "driver/arguments.hpp"

namespace quendix {

command_line read_command_line(const std::vector<std::string_view>& arguments) {
    command_line line;
    bool options_ended = false;
    for (std::string_view argument : arguments) {
        if (!options_ended && argument == "--") {
            options_ended = true;
            continue;
        }
        line.values.push_back(argument);
        if (options_ended) continue;
        if (argument == "--help" || argument == "-h" || argument == "-?" || argument == "/?")
            line.what = request::help;
        else if (argument == "--version" && line.what != request::help)
            line.what = request::version;
    }
    return line;
}

std::uint16_t leading_number(std::string_view argument) {
    std::size_t i = 0;
    const auto is_space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    while (i < argument.size() && is_space(argument[i])) ++i;
    bool negative = false;
    if (i < argument.size() && (argument[i] == '+' || argument[i] == '-'))
        negative = argument[i++] == '-';
    // Reduced at every digit, so that no length of digits can overflow.
    std::uint32_t value = 0;
    for (; i < argument.size() && argument[i] >= '0' && argument[i] <= '9'; ++i)
        value = (value * 10 + static_cast<std::uint32_t>(argument[i] - '0')) & 0xFFFFu;
    if (negative) value = (0x10000u - value) & 0xFFFFu;
    return static_cast<std::uint16_t>(value);
}

bool is_time_left(std::string_view argument) {
    return leading_number(argument) != 0;
}

line_kind kind_of(std::string_view argument) {
    return is_time_left(argument) ? line_kind::time_left : line_kind::security_level;
}

sorted_arguments sort_arguments(const std::vector<std::string_view>& arguments) {
    sorted_arguments sorted;
    for (std::string_view argument : arguments) {
        // A line break would split the user file's line; a Ctrl-Z ends the
        // file for every later reader.
        if (argument.find_first_of("\n\r\x1a") != std::string_view::npos) {
            sorted.refusal = "A new value cannot contain a line break or a Ctrl-Z\n";
            return sorted;
        }
        const settable_line& line = settable_line_of(kind_of(argument));
        if (argument.size() > line.size_limit) {
            sorted.refusal = too_long_refusal(line);
            return sorted;
        }
        sorted.values[line.kind] = argument;
    }
    return sorted;
}

} // namespace quendix
