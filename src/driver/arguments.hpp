#pragma once
#include "userfile/settable_lines.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quendix {

// What the command line asks for: help and the version are answered without
// touching any file; otherwise the values are sorted as below.
enum class request { values, help, version };

struct command_line {
    request what = request::values;
    // Every argument but the first "--", in order.
    std::vector<std::string_view> values;
};

// "--help", "-h", "-?" and "/?" ask for help, "--version" for the version,
// each only before the first "--"; help wins over the version. Any other
// argument is a value, however it is spelled.
command_line read_command_line(const std::vector<std::string_view>& arguments);

// The argument's leading integer as the standard text-to-integer conversion
// reads it (white space, one sign, digits), as a 16-bit value, for digit
// strings of any length.
std::uint16_t leading_number(std::string_view argument);

// A non-zero leading number makes an argument a time left; anything else is
// a security level.
bool is_time_left(std::string_view argument);
line_kind kind_of(std::string_view argument);

struct sorted_arguments {
    new_values values;
    // Why an argument cannot be taken, as shown to the user; empty when all can.
    std::string refusal;
};

// Sorts the arguments first to last; the last one of a kind wins. An
// argument too long for its slot, or one that would break the file's lines,
// is refused, never cut.
sorted_arguments sort_arguments(const std::vector<std::string_view>& arguments);

} // namespace quendix
