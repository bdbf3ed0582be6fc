#pragma once
// The user files the tests start from: examples/USERINFO.DAT (the sample),
// numbered lines, and either with new values set.
#include <string>
#include <string_view>
#include <vector>

namespace quendix::testing {

// A user file has this many lines; a run writes exactly as many.
inline constexpr int user_file_lines = 18;

// The values a run sets, by the line each goes to; empty: the line stays.
struct run_values {
    std::string security_level;
    std::string time_left;
    auto operator<=>(const run_values&) const = default;
};

// The lines a run sets, as the tests know them: where each value goes in the
// file and where its old and new values are shown.
struct set_line {
    std::string run_values::*value;
    int line_number;              // 1-based
    std::u32string_view label;    // "Old <label>: " and "New <label>: "
    int report_row;               // the old value; the new one on the row below
    std::u32string_view too_long; // the refusal of a value longer than the line takes
};

inline const set_line set_lines[] = {
    {&run_values::security_level, 12, U"Security Level", 12,
     U"A security level can have at most 24 characters"},
    {&run_values::time_left, 8, U"Time Left", 14, U"A time left can have at most 9 characters"},
};

// The row of the value.
const set_line& set_line_of(std::string run_values::*value);

// The sample's bytes, and its 18 lines without their CR LF.
std::string sample_text();
std::vector<std::string> sample_lines();
// Its own values: security level V-USER, time left 30.
inline const run_values sample_values{"V-USER", "30"};
// The values of the typical run `V-SYSOP 45`.
inline const run_values typical_values{"V-SYSOP", "45"};

// The lines with each non-empty value on its line.
std::vector<std::string> with_values(std::vector<std::string> lines, const run_values& values);
// A user file's text as a completed run writes it: its first 18 lines, CR
// LF ended, with the values set.
std::string with_values(const std::string& user_file, const run_values& values);
// The sample with the values set, as an MS-DOS text.
std::string sample_with(const run_values& values);
// The sample as `V-SYSOP 45` leaves it.
std::string typical_result();

// "line 01" to "line NN": the lines of the numbered fixtures.
std::vector<std::string> numbered_lines(int first, int last);
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b);

} // namespace quendix::testing
