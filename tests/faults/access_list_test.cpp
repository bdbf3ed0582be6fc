// Run as root in a directory the board's account owns: the new file, and a
// copied backup, carry the user file's own access list and nothing that a
// default list on the directory hands down. The account, named in that
// default list, still cannot read a user file that only root may read.
#include "install_check.hpp"
#include "strace_injection.hpp"
#include "support/file_modes.hpp"
#include "support/run_process.hpp"
#include "support/sample.hpp"
#include "support/scratch_dir.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quendix::testing;

namespace {

constexpr uid_t board_uid = 65534;
constexpr uid_t stranger_uid = 65533;

// The kernel's form of an access list: a version word, then for each entry
// its kind, its rights and the account or group it names.
enum tag : std::uint16_t {
    owner = 0x01,
    named_user = 0x02,
    owning_group = 0x04,
    mask = 0x10,
    others = 0x20,
};
constexpr std::uint32_t nobody_named = 0xffffffff;

struct acl_entry {
    std::uint16_t kind;
    std::uint16_t rights;
    std::uint32_t id = nobody_named;
};

std::string list_bytes(const std::vector<acl_entry>& entries) {
    std::string bytes(4 + 8 * entries.size(), '\0');
    const std::uint32_t version = 2;
    std::memcpy(bytes.data(), &version, 4);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::memcpy(bytes.data() + 4 + 8 * i, &entries[i].kind, 2);
        std::memcpy(bytes.data() + 6 + 8 * i, &entries[i].rights, 2);
        std::memcpy(bytes.data() + 8 + 8 * i, &entries[i].id, 4);
    }
    return bytes;
}

bool names_user(const std::string& list, uid_t uid) {
    for (std::size_t at = 4; at + 8 <= list.size(); at += 8) {
        std::uint16_t kind = 0;
        std::uint32_t id = 0;
        std::memcpy(&kind, list.data() + at, 2);
        std::memcpy(&id, list.data() + at + 4, 4);
        if (kind == named_user && id == uid) return true;
    }
    return false;
}

// The file's own access list; nothing where it has none.
std::optional<std::string> access_list_of(const scratch_dir& dir, const std::string& name) {
    char buffer[1024];
    const ssize_t n =
        getxattr((dir / name).c_str(), "system.posix_acl_access", buffer, sizeof buffer);
    if (n < 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
}

bool board_account_reads(const scratch_dir& dir, const std::string& name) {
    const auto run = run_process(
        dir.path(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "cat", name});
    return run.status == 0 && !run.out.empty();
}

// Whether the account can open the file at all, empty or not: a descriptor
// opened once reads whatever goes in later.
bool board_account_opens(const scratch_dir& dir, const std::string& name) {
    return run_process(dir.path(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                    "sh", "-c", "exec 3<\"$0\"", name})
               .status == 0;
}

// The directory as the board's account keeps it: its own, with a default
// list that gives the account read and write on every file made in it.
// `no_lists` says why not, where this file system has no access lists.
void give_the_board_its_directory(const scratch_dir& dir, std::optional<std::string>& no_lists) {
    ASSERT_EQ(chown(dir.path().c_str(), board_uid, board_uid), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string handed_down = list_bytes(
        {{owner, 07}, {named_user, 06, board_uid}, {owning_group, 05}, {mask, 07}, {others, 0}});
    if (setxattr(dir.path().c_str(), "system.posix_acl_default", handed_down.data(),
                 handed_down.size(), 0) != 0) {
        no_lists = std::string("no access lists here: ") + std::strerror(errno);
        return;
    }
    // Made with the bits a creating program asks for, a file gets the
    // account's entry: the list is what lets it read.
    const int control = open((dir / "control").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0640);
    ASSERT_GE(control, 0);
    ASSERT_EQ(write(control, "x", 1), 1);
    close(control);
    ASSERT_TRUE(board_account_reads(dir, "control")) << "the default list hands nothing down";
}

struct access_case {
    const char* name;
    // The user file's own list: a stranger may read it as well.
    bool own_list;
    // Hard links refused, so that the backup is a copy.
    bool backup_copied;
};

std::ostream& operator<<(std::ostream& out, const access_case& c) {
    return out << c.name;
}

class AccessListAsRoot : public ::testing::TestWithParam<access_case> {};

TEST_P(AccessListAsRoot, OnlyTheUserFilesOwnReachesItsCopies) {
    const access_case& c = GetParam();
    QUENDIX_POSIX_ONLY("Wine keeps a Windows access list its own way, not as a POSIX one");
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as the sysop's root";
    if (c.backup_copied) QUENDIX_REQUIRE_STRACE();
    scratch_dir dir;
    std::optional<std::string> no_lists;
    ASSERT_NO_FATAL_FAILURE(give_the_board_its_directory(dir, no_lists));
    if (no_lists) GTEST_SKIP() << *no_lists;
    dir.write("USERINFO.DAT", sample_text());

    if (c.own_list) {
        const std::string own = list_bytes({{owner, 06},
                                            {named_user, 04, stranger_uid},
                                            {owning_group, 04},
                                            {mask, 04},
                                            {others, 0}});
        ASSERT_EQ(setxattr((dir / "USERINFO.DAT").c_str(), "system.posix_acl_access", own.data(),
                           own.size(), 0),
                  0);
    } else {
        ASSERT_EQ(removexattr((dir / "USERINFO.DAT").c_str(), "system.posix_acl_access"), 0);
        ASSERT_EQ(chmod((dir / "USERINFO.DAT").c_str(), 0640), 0);
    }
    ASSERT_FALSE(board_account_reads(dir, "USERINFO.DAT"));
    const auto list_before = access_list_of(dir, "USERINFO.DAT");
    ASSERT_EQ(list_before.has_value(), c.own_list);
    struct stat old_file {};
    ASSERT_EQ(stat((dir / "USERINFO.DAT").c_str(), &old_file), 0);

    run_result run;
    if (c.backup_copied) {
        const auto injected =
            run_injected(dir, {"V-SYSOP", "45"}, {"USERINFO.DAT"}, {{calls::link, "error=EPERM"}});
        QUENDIX_EXPECT_ALL_FIRED(injected);
        run = injected.result;
    } else {
        run = run_quendix(dir.path(), {"V-SYSOP", "45"});
    }

    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(dir.read("USERINFO.DAT"), typical_result());
    EXPECT_EQ(dir.read("USERINFO.BAK"), sample_text());
    for (const std::string name : {"USERINFO.DAT", "USERINFO.BAK"}) {
        SCOPED_TRACE(name);
        const auto list = access_list_of(dir, name);
        EXPECT_EQ(list, list_before);
        EXPECT_FALSE(list && names_user(*list, board_uid));
        EXPECT_FALSE(board_account_reads(dir, name));
        EXPECT_EQ(mode_of(dir, name), 0640);
    }
    struct stat backup {};
    ASSERT_EQ(stat((dir / "USERINFO.BAK").c_str(), &backup), 0);
    EXPECT_EQ(backup.st_ino != old_file.st_ino, c.backup_copied) << "a copy, or the old file";
}

INSTANTIATE_TEST_SUITE_P(Root, AccessListAsRoot,
                         ::testing::Values(access_case{"DefaultListOnTheDirectory", false, false},
                                           access_case{"DefaultListAndCopiedBackup", false, true},
                                           access_case{"UserFileWithItsOwnList", true, false},
                                           access_case{"OwnListAndCopiedBackup", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The new file is made with no permission bits, so that the list handed
// down lets nobody open it in the moment before it is given the user file's
// list and bits: here the run is held up right after it made the file.
TEST(NewFileAsRoot, NobodyOpensItBeforeItIsGuarded) {
    QUENDIX_REQUIRE_STRACE();
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as the sysop's root";
    scratch_dir dir;
    std::optional<std::string> no_lists;
    ASSERT_NO_FATAL_FAILURE(give_the_board_its_directory(dir, no_lists));
    if (no_lists) GTEST_SKIP() << *no_lists;
    dir.write("USERINFO.DAT", sample_text());
    ASSERT_EQ(removexattr((dir / "USERINFO.DAT").c_str(), "system.posix_acl_access"), 0);
    ASSERT_EQ(chmod((dir / "USERINFO.DAT").c_str(), 0640), 0);
    const std::vector<injection> faults{{calls::open, "delay_exit=3000000"}};
    const scratch_dir trace_home;
    const std::string trace = (trace_home / "trace").string();
    const auto wrapper = strace_wrapper(dir, {"USERINFO.NEW"}, faults, trace);

    run_result run;
    std::atomic<bool> ended = false;
    bool made = false;
    bool opened = false;
    {
        std::jthread runner([&] {
            run = run_quendix(dir.path(), {"V-SYSOP", "45"}, wrapper);
            ended = true;
        });
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ended && !dir.exists("USERINFO.NEW") && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        made = !ended && dir.exists("USERINFO.NEW");
        opened = made && board_account_opens(dir, "USERINFO.NEW");
    }
    for (const auto& never : unfired(faults, trace_home.read("trace").value_or("")))
        ADD_FAILURE() << never << " never fired";

    ASSERT_TRUE(made) << "the run was not seen held up: " << run.out << run.err;
    EXPECT_FALSE(opened) << "the account opened the new file before it was guarded";
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(dir.read("USERINFO.DAT"), typical_result());
}

} // namespace
