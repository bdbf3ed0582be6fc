#include "support/screen_cases.hpp"

#include "support/command_under_test.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace quendix::testing {

const std::string hostile_security_level = "\x1b[2J\x1b]0;title\x07\x08\x09\x7f\x9b"
                                           "\x80\xb0\xc9\xe1\xfe\xff\x01\x0b\x0c\x1f";
const std::string hostile_time_left =
    std::string("\x1b") + "c" + "\x1b[?25l\x0e\x1b(0q" + std::string{'\x0f', '\0', 'x'};

expected_screen hostile_run_screen() {
    expected_screen screen;
    put_security_level_report(screen, U"←[2J←]0;title•◘○⌂¢Ç░╔ß■\u00A0☺♂♀▼", U"V-SYSOP");
    put_time_left_report(screen, U"←c←[?25l♫←(0q☼ x", U"45");
    put_all_done(screen);
    return screen;
}

std::u32string directory_error() {
    if (dos_build()) return U"Access denied";
    return windows_build() ? U"Access denied." : U"Is a directory";
}

void put_sample(const scratch_dir& dir) {
    dir.write("USERINFO.DAT", sample_text());
}

void PrintTo(const screen_case& c, std::ostream* os) {
    *os << c.name;
}

expected_screen screen_of(const screen_case& c, bool report_on_screen) {
    expected_screen screen;
    c.draw(screen, report_on_screen ? std::u32string_view(c.report) : std::u32string_view());
    return screen;
}

namespace {

using names = std::vector<std::string>;

std::function<void(const scratch_dir&)> sample_with_values(run_values values) {
    return [=](const scratch_dir& dir) { dir.write("USERINFO.DAT", sample_with(values)); };
}

std::function<void(const scratch_dir&)> sample_and_directory(std::string name) {
    return [=](const scratch_dir& dir) {
        put_sample(dir);
        std::filesystem::create_directory(dir / name);
    };
}

// The same screen as another one: `screen` is drawn whole.
std::function<void(expected_screen&, std::u32string_view)> whole(expected_screen (*make)()) {
    return [=](expected_screen& screen, std::u32string_view) { screen = make(); };
}

void draw_usage(expected_screen& screen, std::u32string_view) {
    put_usage(screen);
}

void only_the_sample_untouched(const scratch_dir& dir) {
    EXPECT_EQ(dir.names(), names{"USERINFO.DAT"});
    EXPECT_EQ(dir.read("USERINFO.DAT"), sample_text());
}

const std::string sixty_digits = [] {
    std::string s;
    for (int i = 0; i < 60; ++i) s += static_cast<char>('0' + i % 10);
    return s;
}();

} // namespace

std::vector<screen_case> screen_cases() {
    return {
        {"TypicalRun",
         put_sample,
         {"V-SYSOP", "45"},
         0,
         whole(typical_run_screen),
         {},
         22,
         [](const scratch_dir& dir) {
             EXPECT_EQ(dir.names(), (names{"USERINFO.BAK", "USERINFO.DAT"}));
             EXPECT_EQ(dir.read("USERINFO.DAT"), typical_result());
             EXPECT_EQ(dir.read("USERINFO.BAK"), sample_text());
         }},
        // The usage screen does not look at the directory at all.
        {"NoArguments", put_sample, {}, 1, draw_usage, {}, 18, only_the_sample_untouched},
        {"NoArgumentsNoUserFile",
         [](const scratch_dir&) {},
         {},
         1,
         draw_usage,
         {},
         18,
         [](const scratch_dir& dir) { EXPECT_TRUE(dir.names().empty()); }},
        {"HelpAmongValues",
         put_sample,
         {"V-SYSOP", "--help", "45"},
         0,
         [](expected_screen& screen, std::u32string_view) {
             put_usage(screen);
             put_options(screen);
         },
         {},
         20,
         only_the_sample_untouched},
        // The values as they are, each label where the update shows the old
        // value's; nothing is made or changed.
        {"Show",
         put_sample,
         {"--show"},
         0,
         [](expected_screen& screen, std::u32string_view) {
             put_shown_values(screen, U"V-USER", U"30");
         },
         {},
         15,
         only_the_sample_untouched},
        {"ShowWithAValue",
         put_sample,
         {"--show", "V-SYSOP"},
         1,
         [](expected_screen& screen, std::u32string_view) {
             put_refusal(screen, U"--show takes no values");
         },
         {},
         14,
         only_the_sample_untouched},
        // Nothing but the message: the values are shown only from a whole file.
        {"ShowTenLineUserFile",
         [](const scratch_dir& dir) {
             std::vector<std::string> lines = sample_lines();
             lines.resize(10);
             dir.write("USERINFO.DAT", dos_lines(lines));
         },
         {"--show"},
         1,
         [](expected_screen& screen, std::u32string_view) {
             put_short_file_at_banner(screen, "USERINFO.DAT", 10);
         },
         {},
         14,
         [](const scratch_dir& dir) { EXPECT_EQ(dir.names(), names{"USERINFO.DAT"}); }},
        // Control bytes from the file are glyphs here too.
        {"ShowHostileBytes",
         sample_with_values({hostile_security_level, hostile_time_left}),
         {"--show"},
         0,
         [](expected_screen& screen, std::u32string_view) {
             put_shown_values(screen, U"←[2J←]0;title•◘○⌂¢Ç░╔ß■\u00A0☺♂♀▼", U"←c←[?25l♫←(0q☼ x");
         },
         {},
         15},
        // Every failure text starts at column 20 two rows below what is
        // drawn, and each of its lines at column 20 of the next row.
        {"MissingUserFile",
         [](const scratch_dir& dir) { dir.write("USERINFO.BAK", "not a user file\r\n"); },
         {"V-SYSOP", "45"},
         1,
         [](expected_screen& screen, std::u32string_view) { put_missing_user_file(screen); },
         {},
         14,
         [](const scratch_dir& dir) {
             EXPECT_EQ(dir.names(), names{"USERINFO.BAK"});
             EXPECT_EQ(dir.read("USERINFO.BAK"), "not a user file\r\n");
         }},
        // The report comes in its place among the lines where standard error
        // shares the screen; elsewhere the next line takes its row.
        {"UserFileIsADirectory",
         [](const scratch_dir& dir) { std::filesystem::create_directory(dir / "USERINFO.DAT"); },
         {"V-SYSOP", "45"},
         1,
         [](expected_screen& screen, std::u32string_view report) {
             put_file_failure(screen, 10, U"Cannot open ", "USERINFO.DAT", report);
         },
         U"Program Return: " + directory_error(),
         15},
        {"NewFileIsADirectory",
         sample_and_directory("USERINFO.NEW"),
         {"V-SYSOP", "45"},
         1,
         [](expected_screen& screen, std::u32string_view report) {
             put_file_failure(screen, 10, U"Cannot open ", "USERINFO.NEW", report);
         },
         U"Program Return: " + directory_error(),
         15},
        // Both reports are drawn before the rotation fails: its text starts
        // two rows below the time left's rows 14 and 15.
        {"OldBackupIsADirectory",
         sample_and_directory("USERINFO.BAK"),
         {"V-SYSOP", "45"},
         1,
         [](expected_screen& screen, std::u32string_view report) {
             put_reports(screen, sample_lines(), typical_values);
             put_file_failure(screen, 15, U"Cannot delete ", "USERINFO.BAK", report);
         },
         U"Program Return: " + directory_error(),
         20},
        // Refused before any file is touched.
        {"SecurityLevelTooLong",
         put_sample,
         {"ABCDEFGHIJKLMNOPQRSTUVWXY", "45"},
         1,
         [](expected_screen& screen, std::u32string_view) {
             put_refusal(screen, set_line_of(&run_values::security_level).too_long);
         },
         {},
         14,
         only_the_sample_untouched},
        {"TimeLeftTooLong",
         put_sample,
         {"V-SYSOP", "45 minutes"},
         1,
         [](expected_screen& screen, std::u32string_view) {
             put_refusal(screen, set_line_of(&run_values::time_left).too_long);
         },
         {},
         14,
         only_the_sample_untouched},
        // Line 8 is read before the end: its report is drawn, and the message
        // starts two rows below it.
        {"TenLineUserFile",
         [](const scratch_dir& dir) {
             std::vector<std::string> lines = sample_lines();
             lines.resize(10);
             dir.write("USERINFO.DAT", dos_lines(lines));
         },
         {"V-SYSOP", "45"},
         1,
         [](expected_screen& screen, std::u32string_view) {
             put_time_left_report(screen, U"30", U"45");
             put_short_file(screen, 15, "USERINFO.DAT", 10);
         },
         {},
         19},
        {"EmptyUserFile",
         [](const scratch_dir& dir) { dir.write("USERINFO.DAT", ""); },
         {"V-SYSOP"},
         1,
         [](expected_screen& screen, std::u32string_view) {
             put_short_file_at_banner(screen, "USERINFO.DAT", 0);
         },
         {},
         14},
        // Old values longer than their rows end at column 80: nothing wraps
        // onto the rows below, under the labels.
        {"LongOldValuesCutAtTheEdge",
         sample_with_values({sixty_digits, std::string(500, 't')}),
         {"V-SYSOP", "45"},
         0,
         [](expected_screen& screen, std::u32string_view) {
             put_security_level_report(screen, shown(sixty_digits.substr(0, 41)), U"V-SYSOP");
             put_time_left_report(screen, std::u32string(46, U't'), U"45");
             put_all_done(screen);
         },
         {},
         22},
        // Escape sequences, C0 and C1 controls and high bytes from the file:
        // no clear, no title, no bell, no hidden cursor, no shifted character
        // set, no reset; every byte is one glyph in its cell (NUL a blank).
        {"HostileBytesShowAsGlyphs",
         sample_with_values({hostile_security_level, hostile_time_left}),
         {"V-SYSOP", "45"},
         0,
         whole(hostile_run_screen),
         {},
         22},
    };
}

} // namespace quendix::testing
