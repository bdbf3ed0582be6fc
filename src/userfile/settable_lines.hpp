#pragma once
// The lines of the user file that the command sets, one row each: every
// fact about such a line is written here and read from here.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quendix {

// The user file holds this many lines; the new file gets exactly as many.
inline constexpr int lines_in_user_file = 18;

// The settable lines by kind, in the order of the table below.
enum class line_kind : std::size_t { security_level, time_left };

struct settable_line {
    line_kind kind;
    int line_number;         // 1-based, among the user file's lines
    std::size_t size_limit;  // characters a new value may have at most
    std::string_view noun;   // as a sentence names it: "security level"
    std::string_view label;  // as the report names it: "Security Level"
    int report_row;          // the old value on this row, the new one below it
    std::string_view option; // names a value of this kind: "--time=45"
};

inline constexpr std::array<settable_line, 2> settable_lines{{
    {line_kind::security_level, 12, 24, "security level", "Security Level", 12, "--security="},
    {line_kind::time_left, 8, 9, "time left", "Time Left", 14, "--time="},
}};

constexpr const settable_line& settable_line_of(line_kind kind) {
    return settable_lines[static_cast<std::size_t>(kind)];
}

// The row whose line this is; null for a line that is copied as read.
constexpr const settable_line* settable_line_at(int line_number) {
    for (const settable_line& line : settable_lines)
        if (line.line_number == line_number) return &line;
    return nullptr;
}

// Each row stands at the index of its kind, on a line of its own.
constexpr bool table_is_sound() {
    for (std::size_t i = 0; i < settable_lines.size(); ++i) {
        const settable_line& line = settable_lines[i];
        if (static_cast<std::size_t>(line.kind) != i) return false;
        if (line.line_number < 1 || line.line_number > lines_in_user_file) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (settable_lines[j].line_number == line.line_number) return false;
    }
    return true;
}
static_assert(table_is_sound());

// The new value of each settable line; an empty one leaves its line as it is.
class new_values {
  public:
    std::string& operator[](line_kind kind) { return values_[static_cast<std::size_t>(kind)]; }
    const std::string& operator[](line_kind kind) const {
        return values_[static_cast<std::size_t>(kind)];
    }

  private:
    std::array<std::string, settable_lines.size()> values_;
};

// "A time left can have at most 9 characters\n"
inline std::string too_long_refusal(const settable_line& line) {
    return "A " + std::string(line.noun) + " can have at most " + std::to_string(line.size_limit) +
           " characters\n";
}

} // namespace quendix
