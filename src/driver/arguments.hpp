#pragma once
#include "userfile/settable_lines.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendix {

// What the command line asks for: help, the version and a look at the user
// file change no file; otherwise the values are sorted as below. In rising
// order: of two options given, the later one here wins.
enum class request { values, show, version, help };

// One new value as given: named by its kind ("--time=45" gives the time
// left "45"), or to be sorted by its leading number.
struct value_argument {
    std::optional<line_kind> named;
    std::string_view text;
    bool operator==(const value_argument&) const = default;
};

struct command_line {
    request what = request::values;
    // The values in order: every argument but the options and the first "--".
    std::vector<value_argument> values;
};

// "--help", "-h", "-?" and "/?" ask for help, "--version" for the version,
// "--show" for the values as they are; "--security=LEVEL" and "--time=MINUTES"
// name a value; each only before the first "--". Help wins over the version,
// the version over the look. Any other argument is a value, however it is
// spelled ("--time" without "=" too).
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

// Sorts the values first to last, a named one by its name and any other by
// its leading number; the last one of a kind wins, an empty one included. A
// value too long for its line, or one that would break the file's lines, is
// refused, never cut.
sorted_arguments sort_arguments(const std::vector<value_argument>& values);

} // namespace quendix
