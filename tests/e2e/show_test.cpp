// "--show": the values as the user file holds them. Whatever it shows or
// refuses, every file in the directory stays as it was, byte for byte, and
// none is made.
#include "e2e/e2e_support.hpp"
#include "support/held_directory_lock.hpp"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace quendix::e2e {
namespace {

using testing::dos_lines;
using testing::held_directory_lock;
using testing::run_quendix;
using testing::scratch_dir;

// Every entry of the directory: its bytes (empty for what is not a regular
// file), its inode and its modification time, so that a file rewritten with
// the same bytes, or replaced, shows as well.
struct entry_state {
    std::string bytes;
    ino_t inode = 0;
    std::int64_t modified_ns = 0;
    bool operator==(const entry_state&) const = default;
};

std::map<std::string, entry_state> state_of(const scratch_dir& dir) {
    std::map<std::string, entry_state> state;
    for (const std::string& name : dir.names()) {
        struct stat st {};
        if (lstat((dir / name).c_str(), &st) != 0) continue;
        state[name] = {dir.read(name).value_or(""), st.st_ino,
                       static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                           st.st_mtim.tv_nsec};
    }
    return state;
}

std::vector<std::string> sample_lines_with(int line_number, const std::string& text) {
    std::vector<std::string> lines = sample_lines();
    lines.at(line_number - 1) = text;
    return lines;
}

const std::string old_backup = "an older backup\r\n";
const std::string leftover_new_file = "left by an earlier run\r\n";

struct show_case {
    const char* name;
    std::function<void(const scratch_dir&)> prepare;
    std::vector<std::string> args;
    std::function<void(expected_screen&)> draw;
    int status;
    // The system error report on standard error: POSIX's text, Wine's text.
    std::pair<std::string, std::string> report = {};
};

void PrintTo(const show_case& c, std::ostream* os) {
    *os << c.name;
}

// The sample with an older backup and a new file left by an earlier run.
void put_sample_and_more(const scratch_dir& dir) {
    dir.write("USERINFO.DAT", testing::sample_text());
    dir.write("USERINFO.BAK", old_backup);
    dir.write("USERINFO.NEW", leftover_new_file);
}

std::function<void(const scratch_dir&)> user_file(std::string bytes) {
    return [bytes](const scratch_dir& dir) {
        dir.write("USERINFO.DAT", bytes);
        dir.write("USERINFO.BAK", old_backup);
    };
}

std::function<void(expected_screen&)> values(std::u32string security_level,
                                             std::u32string time_left) {
    return [=](expected_screen& screen) { put_shown_values(screen, security_level, time_left); };
}

std::function<void(expected_screen&)> short_file(int count) {
    return
        [=](expected_screen& screen) { put_short_file_at_banner(screen, "USERINFO.DAT", count); };
}

std::function<void(expected_screen&)> message(std::vector<std::u32string> lines) {
    return [=](expected_screen& screen) { put_failure_text(screen, 10, lines); };
}

const auto no_values = message({U"--show takes no values", U"Program Aborting"});

std::string joined_lf(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) (text += line) += '\n';
    return text;
}

std::vector<show_case> show_cases() {
    const std::string sixty_digits = "012345678901234567890123456789012345678901234567890123456789";
    return {
        {"Sample", put_sample_and_more, {"--show"}, values(U"V-USER", U"30"), 0},
        {"EndOfOptionsBehind", put_sample_and_more, {"--show", "--"}, values(U"V-USER", U"30"), 0},
        {"LineFeedsOnly",
         user_file(joined_lf(sample_lines())),
         {"--show"},
         values(U"V-USER", U"30"),
         0},
        {"NumericValues",
         user_file(dos_lines(sample_lines_with(12, "255"))),
         {"--show"},
         values(U"255", U"30"),
         0},
        {"EmptyValues",
         user_file(dos_lines(sample_lines_with(8, ""))),
         {"--show"},
         values(U"V-USER", U""),
         0},
        {"LinesBehindTheEighteenth",
         user_file(dos_lines(concat(sample_lines(), numbered_lines(19, 25)))),
         {"--show"},
         values(U"V-USER", U"30"),
         0},
        // Cut at column 80, as the update's old values are.
        {"LongValuesCutAtTheEdge",
         user_file(dos_lines(sample_lines_with(8, std::string(500, 't')))),
         {"--show"},
         values(U"V-USER", std::u32string(50, U't')),
         0},
        {"SixtyCharacterLevelCutAtTheEdge",
         user_file(dos_lines(sample_lines_with(12, sixty_digits))),
         {"--show"},
         values(shown(sixty_digits.substr(0, 45)), U"30"),
         0},
        // A line longer than any buffer is one line: line 12 is still the
        // twelfth.
        {"LongLineBeforeTheValues",
         user_file(dos_lines(sample_lines_with(3, std::string(10000, 'x')))),
         {"--show"},
         values(U"V-USER", U"30"),
         0},
        {"LowerCaseName",
         [](const scratch_dir& dir) { dir.write("userinfo.dat", testing::sample_text()); },
         {"--show"},
         values(U"V-USER", U"30"),
         0},
        // Today's messages: nothing but the message is drawn.
        {"TenLines", user_file(dos_lines(numbered_lines(1, 10))), {"--show"}, short_file(10), 1},
        {"NoLineFeedBehindTheEighteenth",
         [](const scratch_dir& dir) {
             std::string text = dos_lines(sample_lines());
             text.resize(text.size() - 2);
             dir.write("USERINFO.DAT", text);
         },
         {"--show"},
         short_file(17),
         1},
        {"CtrlZInLineFive",
         user_file(dos_lines(numbered_lines(1, 4)) + "\x1a" + dos_lines(numbered_lines(5, 18))),
         {"--show"},
         short_file(4),
         1},
        {"EmptyFile", user_file(""), {"--show"}, short_file(0), 1},
        {"Missing",
         [](const scratch_dir& dir) { dir.write("USERINFO.BAK", old_backup); },
         {"--show"},
         message({U"USERINFO.DAT must be in the current directory", U"Program Aborting"}),
         1},
        {"UserFileIsADirectory",
         [](const scratch_dir& dir) { std::filesystem::create_directory(dir / "USERINFO.DAT"); },
         {"--show"},
         message({U"Cannot open USERINFO.DAT", U"Program Aborting"}),
         1,
         {"Is a directory", "Access denied."}},
        // Refused before the user file is looked for.
        {"WithALevel", put_sample_and_more, {"--show", "V-SYSOP"}, no_values, 1},
        {"WithATimeBefore", put_sample_and_more, {"45", "--show"}, no_values, 1},
        {"WithAnEmptyValue", put_sample_and_more, {"--show", ""}, no_values, 1},
        {"WithANamedLevel", put_sample_and_more, {"--show", "--security=100"}, no_values, 1},
        {"WithAnEmptyNamedTime", put_sample_and_more, {"--time=", "--show"}, no_values, 1},
        {"WithAValueAfterTheEndOfOptions",
         put_sample_and_more,
         {"--show", "--", "--show"},
         no_values,
         1},
        {"WithAValueTooLong", put_sample_and_more, {"--show", std::string(30, 'S')}, no_values, 1},
        {"WithAValueAndNoUserFile", [](const scratch_dir&) {}, {"--show", "45"}, no_values, 1},
    };
}

class EndToEndShow : public ::testing::TestWithParam<show_case> {};

TEST_P(EndToEndShow, ShowsAndLeavesEveryFile) {
    const show_case& c = GetParam();
    scratch_dir dir;
    c.prepare(dir);
    const auto before = state_of(dir);

    const auto result = run_quendix(dir.path(), c.args);

    expected_screen screen;
    c.draw(screen);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, screen.plain());
    EXPECT_EQ(result.err, c.report.first.empty()
                              ? ""
                              : "Program Return: " +
                                    testing::error_text(c.report.first, c.report.second) + "\n");
    EXPECT_TRUE(state_of(dir) == before);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EndToEndShow, ::testing::ValuesIn(show_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A look takes no lock: it answers at once while a run holds the directory.
TEST(EndToEndShowLocked, AnswersWhileTheDirectoryIsLocked) {
    QUENDIX_POSIX_ONLY("Wine sees no Linux process holding the new file; the Windows "
                       "console tests hold it from inside Wine");
    scratch_dir dir;
    put_sample_and_more(dir);
    std::filesystem::remove(dir / "USERINFO.NEW");
    held_directory_lock other_run(dir);
    ASSERT_TRUE(other_run.held());

    const auto started = std::chrono::steady_clock::now();
    const auto result = run_quendix(dir.path(), {"--show"});
    const auto took = std::chrono::steady_clock::now() - started;
    other_run.release();

    expected_screen screen;
    put_shown_values(screen, U"V-USER", U"30");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, screen.plain());
    // A run would wait ten seconds; a loaded machine may take a few.
    EXPECT_LT(took, std::chrono::seconds(5));
}

} // namespace
} // namespace quendix::e2e
