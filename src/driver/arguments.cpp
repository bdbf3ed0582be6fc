/*
 * Reads the command line in two steps: read_command_line separates requests such as help from
 * values, and sort_arguments then checks each value and files it under its kind. A value without
 * an option gets its kind from its leading number.
 */
#include "driver/arguments.hpp"

#include <algorithm>

namespace quendix {

namespace {

bool asks_for_help(std::string_view argument) {
    return argument == "--help" || argument == "-h" || argument == "-?" || argument == "/?";
}

std::optional<value_argument> named_value(std::string_view argument) {
    // The first option that begins the argument wins, so one that is a prefix of another has to
    // stand after it in settable_lines. The value is whatever follows, possibly nothing.
    for (const settable_line& line : settable_lines)
        if (argument.starts_with(line.option))
            return value_argument{line.kind, argument.substr(line.option.size())};
    return std::nullopt;
}

} // namespace

command_line read_command_line(const std::vector<std::string_view>& arguments) {
    command_line line;
    bool options_ended = false;
    for (std::string_view argument : arguments) {
        if (options_ended) {
            line.values.push_back({std::nullopt, argument});
        } else if (argument == "--") {
            options_ended = true;
        } else if (asks_for_help(argument)) {
            // With several requests the greatest in the order of the enum stays, wherever each
            // stands on the line.
            line.what = std::max(line.what, request::help);
        } else if (argument == "--version") {
            line.what = std::max(line.what, request::version);
        } else if (argument == "--show") {
            line.what = std::max(line.what, request::show);
        } else if (const auto named = named_value(argument)) {
            line.values.push_back(*named);
        } else {
            // An argument that looks like an option but matches none also ends up here, as an
            // unnamed value.
            line.values.push_back({std::nullopt, argument});
        }
    }
    return line;
}

// Skips white space, takes one sign at most and stops at the first other character, modulo 65536:
// " 12ab" gives 12, "-5" gives 65531, and both "abc" and "65536" give 0.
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

sorted_arguments sort_arguments(const std::vector<value_argument>& values) {
    sorted_arguments sorted;
    for (const value_argument& value : values) {
        // A line break would split the user file's line; a Ctrl-Z ends the
        // file for every later reader.
        if (value.text.find_first_of("\n\r\x1a") != std::string_view::npos) {
            sorted.refusal = "A new value cannot contain a line break or a Ctrl-Z\n";
            return sorted;
        }
        // A named value keeps its kind whatever its text; only an unnamed one is judged by its
        // number.
        const settable_line& line = settable_line_of(value.named.value_or(kind_of(value.text)));
        if (value.text.size() > line.size_limit) {
            sorted.refusal = too_long_refusal(line);
            return sorted;
        }
        // A later value of the same kind replaces the earlier one.
        sorted.values[line.kind] = value.text;
    }
    return sorted;
}

} // namespace quendix
