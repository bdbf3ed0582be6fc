#pragma once
#include "support/run_process.hpp"
#include "support/scratch_dir.hpp"

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace quendix::e2e {

// The plain-text screen a run should leave, built from the positions its
// texts are drawn at. It starts with the banner, which every run draws.
// put() does not wrap: a text that wraps on the real screen is placed here
// piece by piece, so that each test shows where the pieces land.
class expected_screen {
  public:
    expected_screen();
    expected_screen& put(int column, int row, std::u32string_view text);
    // Rows from the first to the last non-blank one, trailing blanks
    // removed, as UTF-8 lines.
    std::string plain() const;

  private:
    std::vector<std::u32string> rows_;
};

// The old and new value reports of a run: the time left on rows 14 and 15,
// the security level on rows 12 and 13.
void put_time_left_report(expected_screen& screen, std::u32string_view old_value,
                          std::u32string_view new_value);
void put_security_level_report(expected_screen& screen, std::u32string_view old_value,
                               std::u32string_view new_value);
void put_all_done(expected_screen& screen);
// The usage text on rows 12 to 17, the command named as it is typed.
void put_usage(expected_screen& screen);
// What help adds below the usage text: the options on rows 18 and 19.
void put_options(expected_screen& screen);
// The values as `--show` shows them: the security level on row 12, the
// time left on row 14.
void put_shown_values(expected_screen& screen, std::u32string_view security_level,
                      std::u32string_view time_left);

// A failure text as every failure places it: its first line at column 20
// of the second row below `lowest_row`, the lowest row drawn before it, and
// each further line at column 20 of the next row.
void put_failure_text(expected_screen& screen, int lowest_row,
                      const std::vector<std::u32string>& lines);

// The short-file message below the banner, its first line on row 12;
// `user_file` is the name as used, in either case.
void put_short_file_at_banner(expected_screen& screen, std::string_view user_file, int count);

// A failure about a file ("Cannot open " and its name) below the banner,
// then "Program Aborting" on the next row: the system error report is not
// on the screen.
void put_file_failure_at_banner(expected_screen& screen, std::u32string_view what_and_name);

// The message of a run that waited in vain for another run to finish, below
// the banner; `user_file` is the name as used.
void put_other_run_at_banner(expected_screen& screen, std::string_view user_file);

// ASCII text as the screen shows it (a tab is the CP437 glyph of 0x09).
std::u32string shown(std::string_view text);

// "line 01" to "line NN": the lines of the numbered fixtures.
std::vector<std::string> numbered_lines(int first, int last);
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b);

// The lines of examples/USERINFO.DAT without their CR LF.
std::vector<std::string> sample_lines();
// The sample as `V-SYSOP 45` leaves it.
std::string typical_result();

// The permission bits of an entry, or -1.
int mode_of(const testing::scratch_dir& dir, const std::string& name);

// Sets the process's umask for the life of the value.
class scoped_umask {
  public:
    explicit scoped_umask(mode_t mask);
    ~scoped_umask();
    scoped_umask(const scoped_umask&) = delete;
    scoped_umask& operator=(const scoped_umask&) = delete;

  private:
    mode_t old_;
};

} // namespace quendix::e2e
