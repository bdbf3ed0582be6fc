// How a run puts the new file in place and keeps the old one as the backup
// (the first run on the sample is a case of the screen table): later runs, a stale new file, the
// lower-case names, a backup that cannot be deleted, and FAT, which has no hard links.
#include "support/command_under_test.hpp"
#include "support/expected_screen.hpp"
#include "support/run_process.hpp"
#include "support/sample.hpp"
#include "support/scratch_dir.hpp"
#include "support/scratch_volume.hpp"
#include "support/utf8.hpp"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace quendix::testing {
namespace {

using files = std::map<std::string, std::string>;

// Every regular file of the directory with its bytes.
files files_of(const scratch_dir& dir) {
    files found;
    for (const std::string& name : dir.names())
        found[name] = dir.read(name).value_or("(not a file)");
    return found;
}

const std::string older_backup = "an older backup\r\n";
const run_values second_values{"CO-SYSOP", "120"};

struct rotation_case {
    const char* name;
    files before;
    // The runs, one after the other, each of which must complete.
    std::vector<std::vector<std::string>> runs;
    files after;
    const char* posix_only = nullptr;
};

void PrintTo(const rotation_case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<rotation_case> rotation_cases() {
    const std::string typical = typical_result();
    const std::string second = with_values(typical, second_values);
    return {
        {"SecondRunReplacesTheBackup",
         {{"USERINFO.DAT", sample_text()}},
         {{"V-SYSOP", "45"}, {"120", "CO-SYSOP"}},
         {{"USERINFO.BAK", typical}, {"USERINFO.DAT", second}}},
        {"OlderBackupReplaced",
         {{"USERINFO.DAT", sample_text()}, {"USERINFO.BAK", older_backup}},
         {{"V-SYSOP", "45"}},
         {{"USERINFO.BAK", sample_text()}, {"USERINFO.DAT", typical}}},
        // Longer than the new text, so that a file not emptied first shows.
        {"StaleNewFileReplaced",
         {{"USERINFO.DAT", sample_text()}, {"USERINFO.NEW", std::string(2000, 'x') + "\r\n"}},
         {{"V-SYSOP", "45"}},
         {{"USERINFO.BAK", sample_text()}, {"USERINFO.DAT", typical}}},
        {"LowerCaseNamesKeepTheirCase",
         {{"userinfo.dat", sample_text()}, {"userinfo.bak", older_backup}},
         {{"V-SYSOP", "45"}},
         {{"userinfo.bak", sample_text()}, {"userinfo.dat", typical}},
         "file names are case-blind"},
    };
}

class EndToEndRotation : public ::testing::TestWithParam<rotation_case> {};

TEST_P(EndToEndRotation, InstallsTheNewTextAndKeepsTheOld) {
    const rotation_case& c = GetParam();
    if (c.posix_only != nullptr) QUENDIX_POSIX_ONLY(c.posix_only);
    scratch_dir dir;
    for (const auto& [name, bytes] : c.before) dir.write(name, bytes);

    for (const auto& args : c.runs) {
        const auto result = run_quendix(dir.path(), args);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_EQ(result.err, "");
    }

    EXPECT_EQ(files_of(dir), c.after);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EndToEndRotation, ::testing::ValuesIn(rotation_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// As root a read-only file is deleted all the same; a directory with an entry
// in it is not. The run ends before the user file is replaced.
struct undeletable_case {
    const char* user_file;
    const char* new_file;
    const char* backup;
};

void PrintTo(const undeletable_case& c, std::ostream* os) {
    *os << c.user_file;
}

class EndToEndUndeletableBackup : public ::testing::TestWithParam<undeletable_case> {};

TEST_P(EndToEndUndeletableBackup, EndsTheRunWithTheUserFileAsItWas) {
    const auto& names = GetParam();
    if (names.user_file[0] == 'u') QUENDIX_POSIX_ONLY("file names are case-blind");
    scratch_dir dir;
    dir.write(names.user_file, sample_text());
    std::filesystem::create_directory(dir / names.backup);
    dir.write(std::string(names.backup) + "/KEEP.ME", "kept\r\n");

    const auto result = run_quendix(dir.path(), {"V-SYSOP", "45"});

    expected_screen screen;
    put_reports(screen, sample_lines(), typical_values);
    put_file_failure(screen, 15, U"Cannot delete ", names.backup);
    const std::u32string report = windows_build() ? U"Access denied." : U"Is a directory";
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, screen.plain());
    EXPECT_EQ(result.err, "Program Return: " + utf8(report) + "\n");
    EXPECT_EQ(dir.read(names.user_file), sample_text());
    EXPECT_FALSE(dir.exists(names.new_file));
    EXPECT_EQ(dir.read(std::string(names.backup) + "/KEEP.ME"), "kept\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, EndToEndUndeletableBackup,
    ::testing::Values(undeletable_case{"USERINFO.DAT", "USERINFO.NEW", "USERINFO.BAK"},
                      undeletable_case{"userinfo.dat", "userinfo.new", "userinfo.bak"}),
    [](const auto& info) {
        return std::string(info.param.user_file[0] == 'U' ? "Upper" : "Lower") + "Case";
    });

// FAT has no hard links: the backup is a copy, and a second run replaces it.
TEST(EndToEndRotationOnFat, TheBackupIsACopyAndASecondRunReplacesIt) {
    QUENDIX_REQUIRE_FAT_VOLUME(fat);
    scratch_dir dir(fat.root());
    dir.write("USERINFO.DAT", sample_text());

    const auto first = run_quendix(dir.path(), {"V-SYSOP", "45"});
    const auto second = run_quendix(dir.path(), {"120", "CO-SYSOP"});

    EXPECT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(
        second.out,
        completed_run_screen(second_values, with_values(sample_lines(), typical_values)).plain());
    EXPECT_EQ(files_of(dir),
              (files{{"USERINFO.BAK", typical_result()},
                     {"USERINFO.DAT", with_values(typical_result(), second_values)}}));
}

} // namespace
} // namespace quendix::testing
