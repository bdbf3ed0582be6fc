// A file size limit (ulimit -f) is a failed write like any other: the run
// says so and stops with status 1, instead of being killed half-way, and
// what it leaves holds whole lines only.
#include "install_check.hpp"
#include "strace_injection.hpp"
#include "support/run_process.hpp"
#include "support/scratch_dir.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace quendix::testing;

namespace {

const std::string older_backup = "an older backup\r\n";

// The sample with a line of 10000 characters as line 3.
std::string sample_with_long_line_3() {
    std::string text = example("USERINFO.DAT");
    std::size_t at = 0;
    for (int line = 1; line <= 2; ++line) at = text.find("\r\n", at) + 2;
    return text.substr(0, at) + std::string(10000, 'x') + "\r\n" +
           text.substr(text.find("\r\n", at) + 2);
}

// The first `lines` lines of a DOS text, each with its CR LF.
std::string first_lines(const std::string& text, int lines) {
    std::size_t at = 0;
    for (int line = 1; line <= lines; ++line) at = text.find("\r\n", at) + 2;
    return text.substr(0, at);
}

struct limit_case {
    const char* name;
    std::string user_file;
    std::vector<std::string> args;
    // The limit in bytes, from what the run would write.
    long limit;
    // Hard links refused (as on FAT): the backup is a copy on the disk.
    bool backup_copied;
    std::string message;
    // What USERINFO.NEW holds where it is left.
    std::string new_file;
    // The rotation's failure keeps the finished new file.
    bool new_file_kept;
    // What USERINFO.BAK holds afterwards, if anything.
    std::optional<std::string> backup;
};

void PrintTo(const limit_case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<limit_case> limit_cases() {
    const std::string sample = example("USERINFO.DAT");
    const std::string long_line = sample_with_long_line_3();
    // Short values, so that the new file is smaller than the one it
    // replaces, and a limit between them stops only the copy.
    const std::string shorter = with_values(sample, run_values{"S", "1"});
    return {
        {"NothingMayBeWritten",
         sample,
         {"V-SYSOP", "45"},
         0,
         false,
         "Cannot write USERINFO.NEW",
         "",
         false,
         older_backup},
        // The writer's first block of 4096 bytes fits, the second ends in
        // the middle of line 3: lines 1 and 2 are all that may stay.
        {"LimitInTheMiddleOfALongLine",
         long_line,
         {"V-SYSOP", "45"},
         5000,
         false,
         "Cannot write USERINFO.NEW",
         first_lines(long_line, 2),
         false,
         older_backup},
        // The new file is whole; the copy of the old one is not: both go.
        {"LimitInTheBackupCopy",
         sample,
         {"S", "1"},
         static_cast<long>(shorter.size()),
         true,
         "Cannot rename USERINFO.DAT",
         shorter,
         false,
         std::nullopt},
    };
}

class FileSizeLimit : public ::testing::TestWithParam<limit_case> {};

TEST_P(FileSizeLimit, IsAFailedWriteWithWholeLinesLeft) {
    QUENDIX_POSIX_ONLY("a file size limit and its signal are POSIX's");
    const limit_case& c = GetParam();
    if (c.backup_copied) {
        QUENDIX_REQUIRE_STRACE();
    }
    scratch_dir dir;
    dir.write("USERINFO.DAT", c.user_file);
    dir.write("USERINFO.BAK", older_backup);
    ASSERT_LT(c.limit, static_cast<long>(c.user_file.size()));

    std::vector<std::string> wrapper{"prlimit", "--fsize=" + std::to_string(c.limit)};
    if (c.backup_copied) {
        const auto traced = strace_wrapper(dir, {"USERINFO.DAT"}, {{calls::link, "error=EPERM"}});
        wrapper.insert(wrapper.end(), traced.begin(), traced.end());
    }
    const auto run = run_quendix(dir.path(), c.args, wrapper);

    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(on_screen(run.out, c.message)) << run.out;
    EXPECT_TRUE(on_screen(run.out, "Program Aborting")) << run.out;
    // strace may say first which path it watches.
    EXPECT_TRUE(run.err.ends_with("\nProgram Return: File too large\n") ||
                run.err == "Program Return: File too large\n")
        << run.err;
    EXPECT_EQ(dir.read("USERINFO.DAT"), c.user_file);
    EXPECT_EQ(dir.read("USERINFO.BAK"), c.backup);
    // A failed write may delete the new file; what stays is whole lines.
    if (c.new_file_kept) {
        EXPECT_TRUE(dir.exists("USERINFO.NEW"));
    }
    if (dir.exists("USERINFO.NEW")) {
        EXPECT_EQ(dir.read("USERINFO.NEW"), c.new_file);
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, FileSizeLimit, ::testing::ValuesIn(limit_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
