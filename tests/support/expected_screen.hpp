#pragma once
// The screens a run should leave, built once from the positions and colours
// their texts are drawn at, for the plain text and the terminal alike.
#include "support/sample.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendix::testing {

// The sixteen colours of the DOS text screen, by their numbers.
enum class colour {
    black,
    blue,
    green,
    cyan,
    red,
    magenta,
    brown,
    light_grey,
    dark_grey,
    light_blue,
    light_green,
    light_cyan,
    light_red,
    light_magenta,
    yellow,
    white,
};

// A text in one colour; the fragments of a line follow one another.
struct fragment {
    std::u32string text;
    colour fg;
};

// 80 x 25 cells, every one a blank on black until a text is put on it. It
// starts with the banner, which every run draws. put() does not wrap: a text
// that wraps on the real screen is placed here fragment by fragment, so
// that each test shows where the fragments land.
class expected_screen {
  public:
    struct cell {
        char32_t ch = U' ';
        // None where only the plain text is meant to be compared.
        std::optional<colour> fg;
    };

    expected_screen();
    expected_screen& put(int column, int row, std::u32string_view text, colour fg);
    expected_screen& put(int column, int row, const std::vector<fragment>& fragments);
    // A text whose colour is not stated: for the plain text only.
    expected_screen& put(int column, int row, std::u32string_view text);

    const cell& at(int column, int row) const;
    // Rows from the first to the last non-blank one, trailing blanks
    // removed, as UTF-8 lines: the screen as plain text.
    std::string plain() const;

  private:
    cell& cell_at(int column, int row);
    std::vector<cell> cells_;
};

// ASCII text as the screen shows it (a tab is the CP437 glyph of 0x09).
std::u32string shown(std::string_view text);

// The usage text on rows 12 to 17, the command named as it is typed.
void put_usage(expected_screen& screen);
// What help adds below the usage text: the options on rows 18 and 19.
void put_options(expected_screen& screen);

// The values as `--show` shows them: the security level on row 12, the
// time left on row 14, each behind its label.
void put_shown_values(expected_screen& screen, std::u32string_view security_level,
                      std::u32string_view time_left);

// The old and new value of a set line, on its report row and the one below.
void put_report(expected_screen& screen, const set_line& line, std::u32string_view old_value,
                std::u32string_view new_value);
// The report of each line that `new_values` sets, its old value from the
// user file's `old_lines`.
void put_reports(expected_screen& screen, const std::vector<std::string>& old_lines,
                 const run_values& new_values);
void put_time_left_report(expected_screen& screen, std::u32string_view old_value,
                          std::u32string_view new_value);
void put_security_level_report(expected_screen& screen, std::u32string_view old_value,
                               std::u32string_view new_value);
void put_all_done(expected_screen& screen);

// A completed run with these values: the reports, the old values from the
// sample or from `old_lines`, and "All Done!".
expected_screen completed_run_screen(const run_values& values,
                                     const std::vector<std::string>& old_lines = sample_lines());
// The typical run `V-SYSOP 45` on the sample.
expected_screen typical_run_screen();

// A failure text as every failure places it: its first line at column 20
// of the second row below `lowest_row`, the lowest row drawn before it, and
// each further line at column 20 of the next row.
void put_failure_lines(expected_screen& screen, int lowest_row,
                       const std::vector<std::vector<fragment>>& lines);
// The same with the colours not stated, for the plain text only.
void put_failure_text(expected_screen& screen, int lowest_row,
                      const std::vector<std::u32string>& lines);

// An argument refused before any file is looked at: the message below the
// banner, then "Program Aborting".
void put_refusal(expected_screen& screen, std::u32string_view message);
// No user file in the current directory.
void put_missing_user_file(expected_screen& screen);
// A failed file operation: "Cannot open " (`what`) and the file's name, the
// system error report where it shows on the screen (empty: it does not),
// and "Program Aborting".
void put_file_failure(expected_screen& screen, int lowest_row, std::u32string_view what,
                      std::string_view name, std::u32string_view report = {});
// The same below the banner, without the report; `what_and_name` is cut at
// its last blank.
void put_file_failure_at_banner(expected_screen& screen, std::u32string_view what_and_name);
// The short-file message; `user_file` is the name as used, in either case.
void put_short_file(expected_screen& screen, int lowest_row, std::string_view user_file, int count);
void put_short_file_at_banner(expected_screen& screen, std::string_view user_file, int count);
// The message of a run that waited in vain for another run to finish, below
// the banner; `user_file` is the name as used.
void put_other_run_at_banner(expected_screen& screen, std::string_view user_file);

} // namespace quendix::testing
