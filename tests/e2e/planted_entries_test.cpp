// A run in a directory that another account may write, as root where it
// says so: what that account plants there (a link as the user file, a link
// to a set-ID program, a leftover new file it holds open, a second name of
// a file elsewhere) gains it nothing, and nothing outside the directory
// changes.
#include "e2e/e2e_support.hpp"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quendix::e2e {
namespace {

using testing::run_quendix;
using testing::scratch_dir;

// The board's account and a stranger, neither of them root.
constexpr uid_t board_uid = 65534;
constexpr gid_t board_gid = 65534;
constexpr uid_t stranger_uid = 65533;
constexpr gid_t stranger_gid = 65533;

void plant(const scratch_dir& dir, const std::string& name, const std::string& bytes, mode_t mode,
           uid_t uid, gid_t gid) {
    dir.write(name, bytes);
    ASSERT_EQ(chown((dir / name).c_str(), uid, gid), 0);
    ASSERT_EQ(chmod((dir / name).c_str(), mode), 0); // after chown, which drops set-ID bits
}

// A user file of another account's, whose values must not be shown.
std::string secret_user_file() {
    std::vector<std::string> secret = sample_lines();
    secret[7] = "SECRET-TIME";
    secret[11] = "SECRET-LEVEL";
    return testing::dos_lines(secret);
}

struct planted_case {
    const char* name;
    // USERINFO.DAT a symbolic link to a set-user-ID program outside; else a
    // file of the board's account with `user_file_mode`.
    bool user_file_links_out;
    mode_t user_file_mode;
};

void PrintTo(const planted_case& c, std::ostream* os) {
    *os << c.name;
}

class EndToEndPlantedAsRoot : public ::testing::TestWithParam<planted_case> {};

TEST_P(EndToEndPlantedAsRoot, GainTheirPlanterNothing) {
    QUENDIX_POSIX_ONLY("owners, set-ID bits and links planted by another account");
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as the sysop's root";
    const planted_case& c = GetParam();
    scoped_umask permissive(0);
    scratch_dir outside;
    plant(outside, "program",
          "\x7f"
          "ELF a set-user-ID program\n",
          04755, 0, 0);
    const entry_state outside_before = state_of(outside, "program");
    scratch_dir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const std::string original = testing::sample_text();
    if (c.user_file_links_out)
        std::filesystem::create_symlink(outside / "program", dir / "USERINFO.DAT");
    else
        plant(dir, "USERINFO.DAT", original, c.user_file_mode, board_uid, board_gid);
    // The stranger's leftover new file, which it keeps open to write into
    // whatever the run makes of it.
    plant(dir, "USERINFO.NEW", "the stranger's file\n", 0666, stranger_uid, stranger_gid);
    const int held = open((dir / "USERINFO.NEW").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct stat held_before {};
    ASSERT_EQ(fstat(held, &held_before), 0);

    const auto result = run_quendix(dir.path(), {"V-SYSOP", "45"});

    struct stat held_after {};
    ASSERT_EQ(fstat(held, &held_after), 0);
    char held_bytes[64] = {};
    const ssize_t held_size = pread(held, held_bytes, sizeof held_bytes, 0);
    close(held);
    EXPECT_EQ(std::string(held_bytes, held_size > 0 ? static_cast<std::size_t>(held_size) : 0),
              "the stranger's file\n");
    EXPECT_EQ(held_after.st_uid, stranger_uid);
    EXPECT_EQ(held_after.st_gid, stranger_gid);
    EXPECT_EQ(held_after.st_mode, held_before.st_mode);
    EXPECT_EQ(held_after.st_size, held_before.st_size);
    EXPECT_EQ(state_of(outside, "program"), outside_before);
    EXPECT_EQ(outside.names(), (std::vector<std::string>{"program"}));

    if (c.user_file_links_out) {
        expected_screen screen;
        put_file_failure_at_banner(screen, U"Cannot open USERINFO.DAT");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, screen.plain());
        EXPECT_EQ(result.err, "Program Return: Too many levels of symbolic links\n");
        // The leftover is taken for the run's turn before the user file is
        // opened: its name goes, the stranger's file itself is as it was.
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"USERINFO.DAT"}));
        EXPECT_EQ(std::filesystem::read_symlink(dir / "USERINFO.DAT"), outside / "program");
        return;
    }
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"USERINFO.BAK", "USERINFO.DAT"}));
    struct stat installed {};
    ASSERT_EQ(lstat((dir / "USERINFO.DAT").c_str(), &installed), 0);
    EXPECT_NE(installed.st_ino, held_before.st_ino);
    EXPECT_EQ(state_of(dir, "USERINFO.DAT"),
              (entry_state{typical_result(), c.user_file_mode & 0777u, board_uid, board_gid}));
    EXPECT_EQ(state_of(dir, "USERINFO.BAK"),
              (entry_state{original, c.user_file_mode, board_uid, board_gid}));
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EndToEndPlantedAsRoot,
                         ::testing::Values(planted_case{"UserFileLinksToASetUidProgram", true, 0},
                                           planted_case{"SetUidUserFile", false, 04755},
                                           planted_case{"SetGidUserFile", false, 02775},
                                           planted_case{"StickyUserFile", false, 01644},
                                           planted_case{"SetUidAndGidUserFile", false, 06711}),
                         [](const auto& info) { return std::string(info.param.name); });

// A symbolic link planted as the user file, under either of its names, is
// refused at the open by the update and by the look alike: nothing of the
// file it names is shown or changed, and the link stays as it was.
struct planted_link_case {
    const char* name;
    const char* user_file;
    std::vector<std::string> args;
};

void PrintTo(const planted_link_case& c, std::ostream* os) {
    *os << c.name;
}

class EndToEndPlantedLink : public ::testing::TestWithParam<planted_link_case> {};

TEST_P(EndToEndPlantedLink, IsRefusedAndLeftAsItWas) {
    QUENDIX_POSIX_ONLY("Wine shows a symbolic link as the file it names");
    const planted_link_case& c = GetParam();
    scratch_dir outside;
    const std::string secret_text = secret_user_file();
    outside.write("secret", secret_text);
    scratch_dir dir;
    std::filesystem::create_symlink(outside / "secret", dir / c.user_file);

    const auto result = run_quendix(dir.path(), c.args);

    expected_screen screen;
    put_file_failure_at_banner(screen, U"Cannot open " + shown(c.user_file));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, screen.plain());
    EXPECT_EQ(result.out.find("SECRET"), std::string::npos);
    EXPECT_EQ(result.err, "Program Return: Too many levels of symbolic links\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{c.user_file})
        << "nothing made, nothing deleted";
    EXPECT_EQ(std::filesystem::read_symlink(dir / c.user_file), outside / "secret");
    EXPECT_EQ(outside.names(), std::vector<std::string>{"secret"});
    EXPECT_EQ(outside.read("secret"), secret_text);
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, EndToEndPlantedLink,
    ::testing::Values(planted_link_case{"UpperCaseUpdate", "USERINFO.DAT", {"V-SYSOP", "45"}},
                      planted_link_case{"UpperCaseShow", "USERINFO.DAT", {"--show"}},
                      planted_link_case{"LowerCaseUpdate", "userinfo.dat", {"V-SYSOP"}},
                      planted_link_case{"LowerCaseShow", "userinfo.dat", {"--show"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Where hard links to others' files are allowed, any account can give a
// root-only file a second name as the user file. Only the pair a run leaves
// when killed between its backup link and its install is taken; a look
// shows none of a file named outside either.
struct second_name_case {
    const char* name;
    bool outside_name; // the file also has a name outside the directory
    bool backup_name;  // USERINFO.BAK beside it is the same file
    bool look = false; // --show instead of an update
};

void PrintTo(const second_name_case& c, std::ostream* os) {
    *os << c.name;
}

class EndToEndSecondName : public ::testing::TestWithParam<second_name_case> {};

TEST_P(EndToEndSecondName, OnlyTheBackupBesideItIsTaken) {
    const second_name_case& c = GetParam();
    scratch_dir outside;
    scratch_dir dir;
    const std::string secret_text = secret_user_file();
    outside.write("secret", secret_text);
    std::filesystem::permissions(outside / "secret", std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_write);
    const std::filesystem::path first = c.outside_name ? outside / "secret" : dir / "USERINFO.DAT";
    if (!c.outside_name) std::filesystem::rename(outside / "secret", first);
    if (c.outside_name) std::filesystem::create_hard_link(first, dir / "USERINFO.DAT");
    if (c.backup_name) std::filesystem::create_hard_link(first, dir / "USERINFO.BAK");
    const auto names_before = dir.names();

    const auto result = run_quendix(dir.path(), c.look ? std::vector<std::string>{"--show"}
                                                       : std::vector<std::string>{"V-SYSOP", "45"});

    if (!c.outside_name) {
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_EQ(dir.read("USERINFO.DAT"), typical_result());
        EXPECT_EQ(dir.read("USERINFO.BAK"), secret_text);
        EXPECT_EQ(std::filesystem::hard_link_count(dir / "USERINFO.DAT"), 1u);
        return;
    }
    expected_screen screen;
    put_file_failure_at_banner(screen, U"Cannot open USERINFO.DAT");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, screen.plain());
    EXPECT_EQ(result.out.find("SECRET"), std::string::npos);
    EXPECT_EQ(result.err,
              "Program Return: " + testing::error_text("Too many links", "Too many links.") + "\n");
    EXPECT_EQ(dir.names(), names_before) << "nothing made, nothing deleted";
    EXPECT_EQ(outside.read("secret"), secret_text);
    EXPECT_EQ(dir.read("USERINFO.DAT"), secret_text);
    EXPECT_EQ(std::filesystem::hard_link_count(outside / "secret"), c.backup_name ? 3u : 2u);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EndToEndSecondName,
                         ::testing::Values(second_name_case{"FileOutside", true, false},
                                           second_name_case{"FileOutsideAndBackup", true, true},
                                           second_name_case{"FileOutsideLookedAt", true, false,
                                                            true},
                                           second_name_case{"BackupBesideIt", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quendix::e2e
