/*
 * Runs the program on scratch directories and checks how it rotates files: the old user file
 * becomes the backup and the edited text takes its place. The tests lay out the starting files,
 * run the program and compare what it leaves with texts computed from the starting one. Later
 * tests cover a backup that cannot be deleted, permission bits, ownership and a FAT volume.
 */
#include "fat_volume.hpp"
#include "install_check.hpp"
#include "support/run_process.hpp"
#include "support/scratch_dir.hpp"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace quendix::testing;

namespace {

using names = std::vector<std::string>;

struct file_stat {
    mode_t mode;
    uid_t uid;
    gid_t gid;
};

// lstat does not follow a symbolic link, so a link left in place of the file would be judged
// itself. ADD_FAILURE does not return: for a missing name the test is marked failed and goes on
// with zeros. The mask drops the file type, so 0100640 becomes 0640 and can be compared with a
// mode given to chmod.
file_stat stat_of(const scratch_dir& dir, const std::string& name) {
    struct stat st {};
    if (lstat((dir / name).c_str(), &st) != 0) ADD_FAILURE() << "no " << name;
    return {st.st_mode & 07777, st.st_uid, st.st_gid};
}

// Sets the process's umask for the life of the value.
class umask_guard {
  public:
    // umask sets the new mask and returns the one before in a single call. The mask belongs to the
    // whole process and is inherited by its children, so the guard must be made before the run it
    // is meant for.
    explicit umask_guard(mode_t mask) : saved_(umask(mask)) {}
    ~umask_guard() { umask(saved_); }
    // A copy would put the saved mask back a second time, perhaps over a later one.
    umask_guard(const umask_guard&) = delete;
    umask_guard& operator=(const umask_guard&) = delete;

  private:
    mode_t saved_;
};

} // namespace

TEST(Rotation, FirstRunKeepsTheOldFileAsBackup) {
    scratch_dir dir;
    const std::string old_text = example("USERINFO.DAT");
    dir.write("USERINFO.DAT", old_text);

    const auto run = run_quendix(dir.path(), {"V-SYSOP", "45"});

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(on_screen(run.out, "All Done!")) << run.out;
    EXPECT_EQ(dir.read("USERINFO.BAK"), old_text);
    EXPECT_EQ(dir.read("USERINFO.DAT"), with_values(old_text, "V-SYSOP", "45"));
    // The whole list is compared, so a USERINFO.NEW left behind fails here too.
    EXPECT_EQ(dir.names(), (names{"USERINFO.BAK", "USERINFO.DAT"}));
}

TEST(Rotation, SecondRunReplacesTheBackup) {
    scratch_dir dir;
    const std::string old_text = example("USERINFO.DAT");
    dir.write("USERINFO.DAT", old_text);
    // Without a completed first run the expectations below mean nothing, so the test stops here.
    ASSERT_EQ(run_quendix(dir.path(), {"V-SYSOP", "45"}).status, 0);
    const std::string first_result = with_values(old_text, "V-SYSOP", "45");

    // The number comes first this time, yet the expected text is the same as for the other order.
    const auto run = run_quendix(dir.path(), {"120", "CO-SYSOP"});

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(on_screen(run.out, "All Done!")) << run.out;
    // One generation is kept: the backup is what the first run wrote, no longer the original text.
    EXPECT_EQ(dir.read("USERINFO.BAK"), first_result);
    EXPECT_EQ(dir.read("USERINFO.DAT"), with_values(first_result, "CO-SYSOP", "120"));
    EXPECT_EQ(dir.names(), (names{"USERINFO.BAK", "USERINFO.DAT"}));
}

TEST(Rotation, LowerCaseUserFileGivesLowerCaseNewFileAndBackup) {
    QUENDIX_POSIX_ONLY("file names are case-blind");
    scratch_dir dir;
    const std::string old_text = example("USERINFO.DAT");
    dir.write("userinfo.dat", old_text);
    dir.write("userinfo.bak", "an older backup\r\n");

    const auto run = run_quendix(dir.path(), {"V-SYSOP", "45"});

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(on_screen(run.out, "All Done!")) << run.out;
    EXPECT_EQ(dir.read("userinfo.bak"), old_text);
    EXPECT_EQ(dir.read("userinfo.dat"), with_values(old_text, "V-SYSOP", "45"));
    // The older lower-case backup is replaced, and no upper-case file appears beside it.
    EXPECT_EQ(dir.names(), (names{"userinfo.bak", "userinfo.dat"}));
}

TEST(Rotation, StaleNewFileIsReplaced) {
    scratch_dir dir;
    const std::string old_text = example("USERINFO.DAT");
    dir.write("USERINFO.DAT", old_text);
    // Longer than the new text, so that a file not emptied first shows.
    dir.write("USERINFO.NEW", std::string(2000, 'x') + "\r\n");

    const auto run = run_quendix(dir.path(), {"V-SYSOP", "45"});

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(dir.read("USERINFO.DAT"), with_values(old_text, "V-SYSOP", "45"));
    EXPECT_EQ(dir.read("USERINFO.BAK"), old_text);
    EXPECT_EQ(dir.names(), (names{"USERINFO.BAK", "USERINFO.DAT"}));
}

// As root a read-only file is deleted all the same; a directory with an entry
// in it is not.
struct undeletable_case {
    // The three names of one spelling, all upper or all lower case.
    const char* user_file;
    const char* new_file;
    const char* backup;
};

// GoogleTest prints the parameter through this operator; without it a failure would show only raw
// bytes.
std::ostream& operator<<(std::ostream& out, const undeletable_case& c) {
    return out << c.user_file;
}

class UndeletableBackup : public ::testing::TestWithParam<undeletable_case> {};

TEST_P(UndeletableBackup, EndsTheRunWithTheNewTextLeftInTheNewFile) {
    const auto& names = GetParam();
    // Only the lower-case names need a file system that tells case apart; the upper-case ones run
    // everywhere.
    if (names.user_file[0] == 'u') QUENDIX_POSIX_ONLY("file names are case-blind");
    scratch_dir dir;
    const std::string old_text = example("USERINFO.DAT");
    dir.write(names.user_file, old_text);
    std::filesystem::create_directory(dir / names.backup);
    dir.write(std::string(names.backup) + "/KEEP.ME", "kept\r\n");

    const auto run = run_quendix(dir.path(), {"V-SYSOP", "45"});

    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(on_screen(run.out, "All Done!")) << run.out;
    EXPECT_TRUE(on_screen(run.out, std::string("Cannot delete ") + names.backup)) << run.out;
    EXPECT_TRUE(on_screen(run.out, "Program Aborting")) << run.out;
    const std::string report = error_text("Is a directory", "Access denied.");
    // The newline ties the report to the end of its line, so extra words after it would fail.
    EXPECT_NE(run.err.find("Program Return: " + report + "\n"), std::string::npos) << run.err;
    // The failed deletion must cost nothing: the old text is still installed, the finished new one
    // waits in the new file, and the directory in the backup's place keeps its content.
    EXPECT_EQ(dir.read(names.user_file), old_text);
    EXPECT_EQ(dir.read(names.new_file), with_values(old_text, "V-SYSOP", "45"));
    EXPECT_EQ(dir.read(std::string(names.backup) + "/KEEP.ME"), "kept\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Rotation, UndeletableBackup,
    ::testing::Values(undeletable_case{"USERINFO.DAT", "USERINFO.NEW", "USERINFO.BAK"},
                      undeletable_case{"userinfo.dat", "userinfo.new", "userinfo.bak"}),
    [](const auto& info) {
        // Test names must be unique and may hold only letters, digits and underscores, so the
        // spelling gives the name: "UpperCase" or "LowerCase".
        return std::string(info.param.user_file[0] == 'U' ? "Upper" : "Lower") + "Case";
    });

class KeptPermissions : public ::testing::TestWithParam<mode_t> {};

TEST_P(KeptPermissions, InstalledFileAndBackupHaveTheModeOfTheUserFile) {
    QUENDIX_POSIX_ONLY("permission bits; on Windows the directory's access list is inherited");
    const mode_t mode = GetParam();
    // A umask narrower than the mode, which the new file must not take on.
    const umask_guard mask(027);
    scratch_dir dir;
    dir.write("USERINFO.DAT", example("USERINFO.DAT"));
    // chmod ignores the umask, so 0664 really is 0664 here, while a file created with that mode
    // under 027 would get 0640.
    ASSERT_EQ(chmod((dir / "USERINFO.DAT").c_str(), mode), 0);

    const auto run = run_quendix(dir.path(), {"V-SYSOP", "45"});

    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(stat_of(dir, "USERINFO.DAT").mode, mode);
    EXPECT_EQ(stat_of(dir, "USERINFO.BAK").mode, mode);
}

// A file created with 0666 under the umask of 027 gets 0640, which is too wide for 0600 and too
// narrow for 0664; those two show whether the mode was carried over. With 0400 the user file is
// not even writable by its owner.
INSTANTIATE_TEST_SUITE_P(Rotation, KeptPermissions, ::testing::Values(0600, 0640, 0664, 0400),
                         [](const auto& info) {
                             // Four octal digits make names such as "Mode0600", eight characters
                             // and the closing null, well within the buffer.
                             char octal[16];
                             std::snprintf(octal, sizeof octal, "Mode%04o", info.param);
                             return std::string(octal);
                         });

TEST(Rotation, InstalledFileAndBackupKeepOwnerAndGroupForRoot) {
    QUENDIX_POSIX_ONLY("owners and groups of POSIX files");
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
    scratch_dir dir;
    dir.write("USERINFO.DAT", example("USERINFO.DAT"));
    // chown takes bare numbers, so no such account need exist. The two differ so that a swapped
    // owner and group would show.
    ASSERT_EQ(chown((dir / "USERINFO.DAT").c_str(), 4321, 4322), 0);

    const auto run = run_quendix(dir.path(), {"V-SYSOP", "45"});

    ASSERT_EQ(run.status, 0) << run.out << run.err;
    for (const char* name : {"USERINFO.DAT", "USERINFO.BAK"}) {
        const auto st = stat_of(dir, name);
        EXPECT_EQ(st.uid, 4321u) << name;
        EXPECT_EQ(st.gid, 4322u) << name;
    }
}

// FAT has no hard links: the backup is a copy, and a second run replaces it.
TEST(Rotation, OnFatTheBackupIsACopyAndASecondRunReplacesIt) {
    QUENDIX_REQUIRE_FAT_VOLUME(fat);
    // Declared after the volume, the directory is destroyed before it, while its files can still
    // be reached.
    scratch_dir dir(fat.root());
    const std::string old_text = example("USERINFO.DAT");
    dir.write("USERINFO.DAT", old_text);
    const std::string first_result = with_values(old_text, "V-SYSOP", "45");

    const auto first = run_quendix(dir.path(), {"V-SYSOP", "45"});
    // Both runs are made before either is checked, so a failure in the first still shows what the
    // second did.
    const auto second = run_quendix(dir.path(), {"120", "CO-SYSOP"});

    EXPECT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_TRUE(on_screen(second.out, "All Done!")) << second.out;
    // A backup still holding the original text would mean that the second run did not replace the
    // copy.
    EXPECT_EQ(dir.read("USERINFO.BAK"), first_result);
    EXPECT_EQ(dir.read("USERINFO.DAT"), with_values(first_result, "CO-SYSOP", "120"));
    EXPECT_EQ(dir.names(), (names{"USERINFO.BAK", "USERINFO.DAT"}));
}
