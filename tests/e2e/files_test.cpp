// What a run does to the directory: which names appear, the permissions of
// the new user file, entries of the wrong kind, and the lower-case names.
#include "e2e/e2e_support.hpp"

#include <cctype>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace quendix::e2e {
namespace {

using testing::dos_lines;
using testing::error_text;
using testing::fixture;
using testing::run_quendix;
using testing::scratch_dir;
using names = std::vector<std::string>;

struct mode_case {
    const char* name;
    mode_t user_file_mode;
    bool stale_new_file;
    mode_t umask = 0;
};

void PrintTo(const mode_case& c, std::ostream* os) {
    *os << c.name;
}

class EndToEndFileModes : public ::testing::TestWithParam<mode_case> {};

// The user file may hold a password: its copy must not be wider, whatever
// the umask or a left-over USERINFO.NEW allows, nor narrower where the umask
// is.
TEST_P(EndToEndFileModes, NewUserFileKeepsThePermissions) {
    QUENDIX_POSIX_ONLY("permission bits; on Windows the directory's access list is inherited");
    const mode_case& c = GetParam();
    scoped_umask mask(c.umask);
    scratch_dir dir;
    const std::string original = testing::sample_text();
    dir.write("USERINFO.DAT", original);
    ASSERT_EQ(chmod((dir / "USERINFO.DAT").c_str(), c.user_file_mode), 0);
    if (c.stale_new_file) {
        dir.write("USERINFO.NEW", "stale text that is longer than the whole new file would be\n");
        ASSERT_EQ(chmod((dir / "USERINFO.NEW").c_str(), 0666), 0);
    }

    const auto result = run_quendix(dir.path(), {"V-SYSOP", "45"});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(dir.read("USERINFO.DAT"), typical_result());
    EXPECT_EQ(mode_of(dir, "USERINFO.DAT"), static_cast<int>(c.user_file_mode));
    EXPECT_EQ(dir.read("USERINFO.BAK"), original);
    EXPECT_EQ(mode_of(dir, "USERINFO.BAK"), static_cast<int>(c.user_file_mode));
    EXPECT_EQ(dir.names(), (names{"USERINFO.BAK", "USERINFO.DAT"}));
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EndToEndFileModes,
                         ::testing::Values(mode_case{"OwnerOnly", 0600, false},
                                           mode_case{"OwnerOnlyOverStaleNewFile", 0600, true},
                                           mode_case{"GroupReadable", 0640, false},
                                           mode_case{"GroupReadableOverStaleNewFile", 0640, true},
                                           mode_case{"WorldReadableUnderNarrowUmask", 0664, false,
                                                     027},
                                           mode_case{"ReadOnlyUnderNarrowUmask", 0400, false, 027}),
                         [](const auto& info) { return std::string(info.param.name); });

// A directory its account may write and enter but not list (a drop box,
// mode 0311): the update is done once the new file has its name, and the
// run must say so, or a retrying script replaces the backup with the new
// values.
TEST(EndToEndUnlistedDirectory, UpdateCompletes) {
    QUENDIX_POSIX_ONLY("directory permission bits");
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as an account that cannot list";
    constexpr uid_t account = 65534;
    scratch_dir dir;
    const std::string original = testing::sample_text();
    dir.write("USERINFO.DAT", original);
    ASSERT_EQ(chown((dir / "USERINFO.DAT").c_str(), account, account), 0);
    ASSERT_EQ(chown(dir.path().c_str(), account, account), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0311), 0);

    // The account may not reach the build where root's checkout is private
    // (/root is 0700): it runs a copy of the command.
    const command_for_another_account copy;

    const auto result = run_process(dir.path(), {"setpriv", "--reuid=65534", "--regid=65534",
                                                 "--clear-groups", copy.path(), "V-SYSOP", "45"});
    ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, typical_run_screen().plain());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dir.read("USERINFO.DAT"), typical_result());
    EXPECT_EQ(dir.read("USERINFO.BAK"), original);
}

struct shared_group_case {
    const char* name;
    uid_t user_file_owner;
    mode_t user_file_mode;
};

void PrintTo(const shared_group_case& c, std::ostream* os) {
    *os << c.name;
}

class EndToEndSharedGroup : public ::testing::TestWithParam<shared_group_case> {};

// The sysop's account runs the command on a user file that the board's
// account reaches through a group they share: the new file and the backup
// keep that group, or the board can no longer read its own user file.
TEST_P(EndToEndSharedGroup, NewFileAndBackupKeepTheGroup) {
    QUENDIX_POSIX_ONLY("owners and groups");
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as a member of another group";
    const shared_group_case& c = GetParam();
    constexpr uid_t account = 65534;
    constexpr gid_t shared_group = 4242;
    scratch_dir dir;
    const std::string original = testing::sample_text();
    dir.write("USERINFO.DAT", original);
    ASSERT_EQ(chown((dir / "USERINFO.DAT").c_str(), c.user_file_owner, shared_group), 0);
    ASSERT_EQ(chmod((dir / "USERINFO.DAT").c_str(), c.user_file_mode), 0);
    ASSERT_EQ(chown(dir.path().c_str(), account, account), 0);

    const command_for_another_account copy;

    const auto result = run_process(dir.path(), {"setpriv", "--reuid=65534", "--regid=65534",
                                                 "--groups=4242", copy.path(), "V-SYSOP", "45"});

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(dir.read("USERINFO.DAT"), typical_result());
    EXPECT_EQ(dir.read("USERINFO.BAK"), original);
    for (const char* name : {"USERINFO.DAT", "USERINFO.BAK"}) {
        SCOPED_TRACE(name);
        struct stat st {};
        ASSERT_EQ(stat((dir / name).c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, shared_group);
        EXPECT_EQ(static_cast<mode_t>(st.st_mode & 07777), c.user_file_mode);
    }
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EndToEndSharedGroup,
                         // The second, which the account may not write, cannot take a second
                         // name from it: its backup is a copy.
                         ::testing::Values(shared_group_case{"OwnedByTheAccount", 65534, 0660},
                                           shared_group_case{"OwnedByAnotherMember", 0, 0640}),
                         [](const auto& info) { return std::string(info.param.name); });

// An account outside the user file's group cannot give the new file that
// group: the group the new file gets instead (its own, "users" here, which
// many accounts share) reaches it no further than anybody else.
TEST(EndToEndSharedGroup, OtherGroupGetsNoMoreThanOthers) {
    QUENDIX_POSIX_ONLY("owners and groups");
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as an account of another group";
    constexpr uid_t account = 65534;
    constexpr gid_t users = 100;
    constexpr gid_t board_group = 4242;
    scratch_dir dir;
    dir.write("USERINFO.DAT", testing::sample_text());
    ASSERT_EQ(chown((dir / "USERINFO.DAT").c_str(), account, board_group), 0);
    ASSERT_EQ(chmod((dir / "USERINFO.DAT").c_str(), 0664), 0);
    ASSERT_EQ(chown(dir.path().c_str(), account, account), 0);

    const command_for_another_account copy;

    const auto result = run_process(dir.path(), {"setpriv", "--reuid=65534", "--regid=100",
                                                 "--clear-groups", copy.path(), "V-SYSOP", "45"});

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(dir.read("USERINFO.DAT"), typical_result());
    struct stat st {};
    ASSERT_EQ(stat((dir / "USERINFO.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, users);
    EXPECT_EQ(static_cast<mode_t>(st.st_mode & 07777), 0644u);
}

struct wrong_entry_case {
    const char* name;
    // Makes the directory; USERINFO.DAT holds the sample unless this
    // replaces it.
    std::function<void(const scratch_dir&)> prepare;
    std::u32string message;
    // The report on standard error, whole: the reason tells what was refused.
    std::string report;
    // Checks that what was planted is left as it was.
    std::function<void(const scratch_dir&)> check;
    // Why the case cannot be made for the Windows build; null where it can.
    const char* posix_only = nullptr;
};

void PrintTo(const wrong_entry_case& c, std::ostream* os) {
    *os << c.name;
}

void user_file_unchanged(const scratch_dir& dir) {
    EXPECT_EQ(dir.read("USERINFO.DAT"), testing::sample_text());
}

// Windows' own links are reparse points, which the open refuses; Wine shows
// a POSIX link as the file it names, so no such link can be planted there.
constexpr const char* wine_follows_links = "Wine shows a symbolic link as the file it names";

class EndToEndWrongEntries : public ::testing::TestWithParam<wrong_entry_case> {};

TEST_P(EndToEndWrongEntries, FailAtTheOpenAndTouchNothing) {
    const wrong_entry_case& c = GetParam();
    if (c.posix_only != nullptr) QUENDIX_POSIX_ONLY(c.posix_only);
    scratch_dir dir;
    dir.write("USERINFO.DAT", testing::sample_text());
    c.prepare(dir);
    const names before = dir.names();

    // A FIFO that were opened for a blocking read would wait for ever.
    const auto result = run_quendix(dir.path(), {"V-SYSOP", "45"}, {"timeout", "60"});

    expected_screen screen;
    put_file_failure_at_banner(screen, c.message);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, screen.plain());
    EXPECT_EQ(result.err, c.report);
    EXPECT_EQ(dir.names(), before);
    c.check(dir);
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, EndToEndWrongEntries,
    ::testing::Values(
        wrong_entry_case{
            "UserFileIsADirectory",
            [](const scratch_dir& dir) {
                std::filesystem::remove(dir / "USERINFO.DAT");
                std::filesystem::create_directory(dir / "USERINFO.DAT");
            },
            U"Cannot open USERINFO.DAT",
            error_text("Program Return: Is a directory\n", "Program Return: Access denied.\n"),
            [](const scratch_dir& dir) {
                EXPECT_TRUE(std::filesystem::is_directory(dir / "USERINFO.DAT"));
                EXPECT_TRUE(std::filesystem::is_empty(dir / "USERINFO.DAT"));
            }},
        wrong_entry_case{"UserFileIsAFifo",
                         [](const scratch_dir& dir) {
                             std::filesystem::remove(dir / "USERINFO.DAT");
                             ASSERT_EQ(mkfifo((dir / "USERINFO.DAT").c_str(), 0600), 0);
                         },
                         U"Cannot open USERINFO.DAT",
                         error_text("Program Return: Invalid argument\n",
                                    "Program Return: Invalid parameter.\n"),
                         [](const scratch_dir& dir) {
                             EXPECT_TRUE(std::filesystem::is_fifo(dir / "USERINFO.DAT"));
                         }},
        wrong_entry_case{"NewFileIsAFifo",
                         [](const scratch_dir& dir) {
                             ASSERT_EQ(mkfifo((dir / "USERINFO.NEW").c_str(), 0600), 0);
                         },
                         U"Cannot open USERINFO.NEW", "Program Return: Invalid argument\n",
                         [](const scratch_dir& dir) {
                             user_file_unchanged(dir);
                             EXPECT_TRUE(std::filesystem::is_fifo(dir / "USERINFO.NEW"));
                         },
                         "Wine has no FIFOs of its own"},
        wrong_entry_case{
            "NewFileIsALinkToAnotherFile",
            [](const scratch_dir& dir) {
                dir.write("target.txt", "somebody else's file\n");
                std::filesystem::create_symlink("target.txt", dir / "USERINFO.NEW");
            },
            U"Cannot open USERINFO.NEW", "Program Return: Too many levels of symbolic links\n",
            [](const scratch_dir& dir) {
                user_file_unchanged(dir);
                EXPECT_EQ(dir.read("target.txt"), "somebody else's file\n");
                EXPECT_EQ(std::filesystem::read_symlink(dir / "USERINFO.NEW"), "target.txt");
            },
            wine_follows_links},
        wrong_entry_case{"NewFileIsALinkToNothing",
                         [](const scratch_dir& dir) {
                             std::filesystem::create_symlink("planted.txt", dir / "USERINFO.NEW");
                         },
                         U"Cannot open USERINFO.NEW",
                         "Program Return: Too many levels of symbolic links\n",
                         [](const scratch_dir& dir) {
                             user_file_unchanged(dir);
                             EXPECT_FALSE(dir.exists("planted.txt"));
                         },
                         wine_follows_links},
        wrong_entry_case{
            "NewFileIsASecondNameOfAnotherFile",
            [](const scratch_dir& dir) {
                dir.write("target.txt", "somebody else's file\n");
                std::filesystem::create_hard_link(dir / "target.txt", dir / "USERINFO.NEW");
            },
            U"Cannot open USERINFO.NEW",
            error_text("Program Return: Too many links\n", "Program Return: Too many links.\n"),
            [](const scratch_dir& dir) {
                user_file_unchanged(dir);
                EXPECT_EQ(dir.read("target.txt"), "somebody else's file\n");
                EXPECT_EQ(dir.read("USERINFO.NEW"), "somebody else's file\n");
            }},
        wrong_entry_case{
            "NewFileIsADirectory",
            [](const scratch_dir& dir) { std::filesystem::create_directory(dir / "USERINFO.NEW"); },
            U"Cannot open USERINFO.NEW",
            error_text("Program Return: Is a directory\n", "Program Return: Access denied.\n"),
            [](const scratch_dir& dir) {
                user_file_unchanged(dir);
                EXPECT_TRUE(std::filesystem::is_empty(dir / "USERINFO.NEW"));
            }}),
    [](const auto& info) { return std::string(info.param.name); });

// Windows finds userinfo.dat under the name USERINFO.DAT.
constexpr const char* case_blind = "file names are case-blind";

TEST(EndToEndLowerCaseNames, UsedWhenOnlyTheyExist) {
    QUENDIX_POSIX_ONLY(case_blind);
    scratch_dir dir;
    const std::string original = testing::sample_text();
    dir.write("userinfo.dat", original);

    const auto result = run_quendix(dir.path(), {"V-SYSOP", "45"});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(dir.names(), (names{"userinfo.bak", "userinfo.dat"}));
    EXPECT_EQ(dir.read("userinfo.dat"), typical_result());
    EXPECT_EQ(dir.read("userinfo.bak"), original);
}

TEST(EndToEndLowerCaseNames, MessagesNameTheFilesAsUsed) {
    QUENDIX_POSIX_ONLY(case_blind);
    scratch_dir dir;
    const std::string original = fixture("e2e/ten_lines.dat");
    dir.write("userinfo.dat", original);

    const auto result = run_quendix(dir.path(), {"", ""});

    expected_screen screen;
    put_short_file_at_banner(screen, "userinfo.dat", 10);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, screen.plain());
    // The partial copy goes with the failure, under its own name.
    EXPECT_EQ(dir.names(), (names{"userinfo.dat"}));
    EXPECT_EQ(dir.read("userinfo.dat"), original);
}

TEST(EndToEndLowerCaseNames, NewFileNamedInLowerCase) {
    QUENDIX_POSIX_ONLY(case_blind);
    scratch_dir dir;
    dir.write("userinfo.dat", testing::sample_text());
    std::filesystem::create_directory(dir / "userinfo.new");

    const auto result = run_quendix(dir.path(), {"V-SYSOP"});

    expected_screen screen;
    put_file_failure_at_banner(screen, U"Cannot open userinfo.new");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, screen.plain());
    EXPECT_EQ(result.err, "Program Return: Is a directory\n");
}

// Where names are case-blind the lower-case file is the user file under its
// upper-case name, and the backup joins it, whichever case each entry keeps.
TEST(EndToEndLowerCaseNames, FoundUnderTheUpperCaseNameOnWindows) {
    if (!testing::windows_build()) GTEST_SKIP() << "file names are case-blind only on Windows";
    scratch_dir dir;
    const std::string original = testing::sample_text();
    dir.write("userinfo.dat", original);

    const auto result = run_quendix(dir.path(), {"V-SYSOP", "45"});

    EXPECT_EQ(result.status, 0);
    std::map<std::string, std::string> by_folded_name;
    for (const std::string& name : dir.names()) {
        std::string folded = name;
        for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        by_folded_name[folded] = dir.read(name).value_or("(not a file)");
    }
    EXPECT_EQ(by_folded_name, (std::map<std::string, std::string>{
                                  {"userinfo.bak", original}, {"userinfo.dat", typical_result()}}));
}

TEST(EndToEndLowerCaseNames, UpperCaseWinsWhereBothExist) {
    scratch_dir dir;
    const std::string original = testing::sample_text();
    dir.write("USERINFO.DAT", original);
    dir.write("userinfo.dat", "another user\r\n");

    const auto result = run_quendix(dir.path(), {"V-SYSOP", "45"});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(dir.names(), (names{"USERINFO.BAK", "USERINFO.DAT", "userinfo.dat"}));
    EXPECT_EQ(dir.read("USERINFO.DAT"), typical_result());
    EXPECT_EQ(dir.read("userinfo.dat"), "another user\r\n");
}

} // namespace
} // namespace quendix::e2e
