#include "install_check.hpp"
#include "strace_injection.hpp"
#include "support/file_modes.hpp"
#include "support/run_process.hpp"
#include "support/sample.hpp"
#include "support/scratch_dir.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quendix::testing;

namespace {

// `leftover`: the file an earlier run left as USERINFO.NEW, as it was.
enum class content { absent, old_text, new_text, old_backup, leftover, any };

struct injected_case {
    const char* name;
    // The entries whose calls are counted for the faults' `when`.
    std::vector<std::string> watched;
    std::vector<injection> faults;
    // What the screen shows after the banner and the old and new values:
    // "All Done!" for a completed run, else the failure's first line.
    std::string message;
    // The report on standard error; empty for a completed run.
    std::string report;
    content user_file;
    content new_file;
    content backup;
    // Laid out as USERINFO.NEW before the run, where not empty.
    std::string leftover_new = "";
};

std::ostream& operator<<(std::ostream& out, const injected_case& c) {
    return out << c.name;
}

const std::string older_backup = "an older backup\r\n";
// Longer than the new text, so that a write into it leaves some of it behind.
const std::string leftover_text(4000, 'L');

std::optional<std::string> expected(content what, const install_texts& texts) {
    switch (what) {
    case content::old_text:
        return texts.old_text;
    case content::new_text:
        return texts.new_text;
    case content::old_backup:
        return texts.old_backup;
    case content::leftover:
        return leftover_text;
    default:
        return std::nullopt;
    }
}

void expect_content(const scratch_dir& dir, const std::string& name, content what,
                    const install_texts& texts) {
    if (what == content::any) return;
    if (what == content::absent) {
        EXPECT_FALSE(dir.exists(name)) << name << " should be gone";
        return;
    }
    EXPECT_EQ(dir.read(name), expected(what, texts)) << name;
}

injection error(const file_call& call, const char* errno_name, const char* when = "1") {
    return {call, std::string("error=") + errno_name, when};
}

// The call reports success and does nothing.
injection pretend(const file_call& call) {
    return {call, "retval=0", "1"};
}

class InjectedFailure : public ::testing::TestWithParam<injected_case> {};

TEST_P(InjectedFailure, EndsAsTheFailedCallRequires) {
    QUENDIX_REQUIRE_STRACE();
    const auto& c = GetParam();
    scratch_dir dir;
    const std::string old_text = sample_text();
    const install_texts texts{old_text, with_values(old_text, typical_values), older_backup,
                              "NOTES.TXT", "not the program's\r\n"};
    lay_out(dir, texts);
    if (!c.leftover_new.empty()) dir.write("USERINFO.NEW", c.leftover_new);

    const auto injected = run_injected(dir, {"V-SYSOP", "45"}, c.watched, c.faults);
    QUENDIX_EXPECT_ALL_FIRED(injected);
    const auto& run = injected.result;

    const bool completes = c.report.empty();
    EXPECT_EQ(run.status, completes ? 0 : 1) << run.out << run.err;
    EXPECT_TRUE(on_screen(run.out, c.message)) << run.out;
    if (completes) {
        EXPECT_EQ(run.err.find("Program Return"), std::string::npos) << run.err;
    } else {
        EXPECT_TRUE(on_screen(run.out, "Program Aborting")) << run.out;
        EXPECT_FALSE(on_screen(run.out, "All Done!")) << run.out;
        EXPECT_NE(run.err.find("Program Return: " + c.report + "\n"), std::string::npos) << run.err;
    }
    expect_content(dir, "USERINFO.DAT", c.user_file, texts);
    expect_content(dir, "USERINFO.NEW", c.new_file, texts);
    expect_content(dir, "USERINFO.BAK", c.backup, texts);
    for (const auto& problem : install_problems(dir, run, texts)) ADD_FAILURE() << problem;
}

using enum content;
const std::vector<std::string> watch_new{"USERINFO.NEW"};
const std::vector<std::string> watch_user{"USERINFO.DAT"};
const std::vector<std::string> watch_backup{"USERINFO.BAK"};
// The backup copy reads the user file through the descriptor the update
// read, from its first byte.
const file_call read_from_the_start{"read from the start", {"pread64"}};
const file_call read_access_list{"read the access list", {"fgetxattr"}};

const injected_case injected_cases[] = {
    {"OpenUserFileRefused",
     watch_user,
     {error(calls::open, "EACCES")},
     "Cannot open USERINFO.DAT",
     "Permission denied",
     old_text,
     absent,
     old_backup},
    {"ReadUserFileFails",
     watch_user,
     {error(calls::read, "EIO")},
     "Cannot read USERINFO.DAT",
     "Input/output error",
     old_text,
     any,
     old_backup},
    {"OpenNewFileRefused",
     watch_new,
     {error(calls::open, "EACCES")},
     "Cannot open USERINFO.NEW",
     "Permission denied",
     old_text,
     absent,
     old_backup},
    {"WriteNewFileFindsDiskFull",
     watch_new,
     {error(calls::write, "ENOSPC")},
     "Cannot write USERINFO.NEW",
     "No space left on device",
     old_text,
     absent,
     old_backup},
    {"FsyncNewFileFails",
     watch_new,
     {error(calls::force_to_disk, "EIO")},
     "Cannot write USERINFO.NEW",
     "Input/output error",
     old_text,
     absent,
     old_backup},
    // A file system that cannot force data to disk has nothing to wait for.
    {"FsyncNewFileUnsupported",
     watch_new,
     {error(calls::force_to_disk, "EINVAL")},
     "All Done!",
     "",
     new_text,
     absent,
     old_text},
    // A write that takes no byte gives no error number.
    {"WriteNewFileTakesNothing",
     watch_new,
     {{calls::write, "retval=0", "1"}},
     "Cannot write USERINFO.NEW",
     "Unknown error",
     old_text,
     any,
     old_backup},
    {"CloseNewFileFails",
     watch_new,
     {error(calls::close, "EIO")},
     "Cannot write USERINFO.NEW",
     "Input/output error",
     old_text,
     absent,
     old_backup},
    // The new file is not left open to whoever a list handed down names.
    {"AccessListUnreadable",
     watch_user,
     {error(read_access_list, "EIO")},
     "Cannot open USERINFO.NEW",
     "Input/output error",
     old_text,
     absent,
     old_backup},
    // The leftover is still there when the new file is made (as if it had
    // come back under its name): the run stops instead of writing into it.
    // A file system without permission bits (FAT) refuses them, for the new
    // file and the copied backup; the files already have what they can have.
    {"PermissionBitsRefusedAsOnFat",
     all_user_entries,
     {error(calls::link, "EPERM"), error(calls::change_mode, "ENOSYS", "1+")},
     "All Done!",
     "",
     new_text,
     absent,
     old_text},
    {"DeleteBackupRefused",
     {"USERINFO.BAK"},
     {error(calls::remove, "EPERM")},
     "Cannot delete USERINFO.BAK",
     "Operation not permitted",
     old_text,
     absent,
     old_backup},
    // Hard links refused, as on FAT: the backup is a copy.
    {"LinkRefusedEPERM",
     watch_user,
     {error(calls::link, "EPERM")},
     "All Done!",
     "",
     new_text,
     absent,
     old_text},
    {"LinkRefusedEOPNOTSUPP",
     watch_user,
     {error(calls::link, "EOPNOTSUPP")},
     "All Done!",
     "",
     new_text,
     absent,
     old_text},
    {"LinkRefusedEMLINK",
     watch_user,
     {error(calls::link, "EMLINK")},
     "All Done!",
     "",
     new_text,
     absent,
     old_text},
    {"LinkRefusedENOSYS",
     watch_user,
     {error(calls::link, "ENOSYS")},
     "All Done!",
     "",
     new_text,
     absent,
     old_text},
    {"LinkFails",
     watch_user,
     {error(calls::link, "EIO")},
     "Cannot rename USERINFO.DAT",
     "Input/output error",
     old_text,
     absent,
     any},
    // The copy fails: the run stops before the user file is replaced, and
    // no part of a copy is left as the backup.
    {"BackupCopyFindsDiskFull",
     watch_backup,
     {error(calls::link, "EPERM"), error(calls::write, "ENOSPC")},
     "Cannot rename USERINFO.DAT",
     "No space left on device",
     old_text,
     absent,
     absent},
    {"BackupCopyUnreadable",
     watch_user,
     {error(calls::link, "EPERM"), error(read_from_the_start, "EIO")},
     "Cannot rename USERINFO.DAT",
     "Input/output error",
     old_text,
     absent,
     absent},
    {"BackupCopyFsyncFails",
     watch_backup,
     {error(calls::link, "EPERM"), error(calls::force_to_disk, "EIO")},
     "Cannot rename USERINFO.DAT",
     "Input/output error",
     old_text,
     absent,
     absent},
    {"BackupCopyCloseFails",
     watch_backup,
     {error(calls::link, "EPERM"), error(calls::close, "EIO")},
     "Cannot rename USERINFO.DAT",
     "Input/output error",
     old_text,
     absent,
     absent},
    // The old backup is still there when the copy is made.
    {"OldBackupStillThereWhenTheCopyIsMade",
     watch_backup,
     {pretend(calls::remove), error(calls::link, "EPERM")},
     "Cannot rename USERINFO.DAT",
     "File exists",
     old_text,
     absent,
     old_backup},
    {"BackupCopyCreateRefused",
     watch_backup,
     {error(calls::link, "EPERM"), error(calls::open, "EACCES")},
     "Cannot rename USERINFO.DAT",
     "Permission denied",
     old_text,
     absent,
     absent},
    {"RenameNewFileFails",
     watch_new,
     {error(calls::rename, "EIO")},
     "Cannot rename USERINFO.NEW",
     "Input/output error",
     old_text,
     absent,
     any},
    // The copy is in place; the user file was never moved.
    {"RenameNewFileFailsAfterRefusedLink",
     all_user_entries,
     {error(calls::link, "EPERM"), error(calls::rename, "EIO")},
     "Cannot rename USERINFO.NEW",
     "Input/output error",
     old_text,
     absent,
     old_text},
    // Without the new file's lock only this machine's other runs look at
    // its changes instead.
    {"LockUnsupported",
     watch_new,
     {error(calls::lock, "EINVAL", "1")},
     "All Done!",
     "",
     new_text,
     absent,
     old_text},
    {"OpenDirectoryFails",
     {"."},
     {error(calls::open, "EMFILE", "1")},
     "Cannot write the current directory",
     "Too many open files",
     new_text,
     absent,
     old_text},
    // Writable but not listable: nothing can be forced, and nothing is wrong.
    {"DirectoryNotListable",
     {"."},
     {error(calls::open, "EACCES", "1")},
     "All Done!",
     "",
     new_text,
     absent,
     old_text},
    {"FsyncDirectoryFails",
     {"."},
     {error(calls::force_to_disk, "EIO")},
     "Cannot write the current directory",
     "Input/output error",
     new_text,
     absent,
     old_text},
    {"FsyncDirectoryUnsupported",
     {"."},
     {error(calls::force_to_disk, "EINVAL")},
     "All Done!",
     "",
     new_text,
     absent,
     old_text},
};

INSTANTIATE_TEST_SUITE_P(Strace, InjectedFailure, ::testing::ValuesIn(injected_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Over a file whose owner and group the new file has already (root's own
// file as root, or one's own): the owner is not given again, which would
// only write the new file's inode once more.
TEST(TracedRun, OwnerAlreadyRightIsNotGivenAgain) {
    QUENDIX_REQUIRE_STRACE();
    scratch_dir dir;
    const std::string old_text = sample_text();
    dir.write("USERINFO.DAT", old_text);
    const auto traced = run_injected(dir, {"V-SYSOP", "45"}, watch_new, {});
    EXPECT_EQ(traced.result.status, 0) << traced.result.out << traced.result.err;
    EXPECT_EQ(dir.read("USERINFO.DAT"), with_values(old_text, typical_values));
    for (const std::string& name : calls::change_owner.names)
        EXPECT_EQ(traced.trace.find(" " + name + "("), std::string::npos) << traced.trace;
}

// Root cannot give the new file the user's owner or group (as on a share
// that maps root to nobody): installing it would lock the board's user, or
// the board's group, out of it.
TEST(InjectedFailureAsRoot, ChownRefusedForAnotherUsersFile) {
    QUENDIX_REQUIRE_STRACE();
    if (geteuid() != 0) GTEST_SKIP() << "only root gives the new file away";
    struct owner_case {
        const char* name;
        uid_t uid;
        gid_t gid;
    };
    for (const owner_case& c : {owner_case{"another user's file", 4321, 4322},
                                owner_case{"root's file of another group", 0, 4322}}) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        const std::string old_text = sample_text();
        dir.write("USERINFO.DAT", old_text);
        ASSERT_EQ(chown((dir / "USERINFO.DAT").c_str(), c.uid, c.gid), 0);

        const auto injected =
            run_injected(dir, {"V-SYSOP", "45"}, watch_new, {error(calls::change_owner, "EPERM")});
        QUENDIX_EXPECT_ALL_FIRED(injected);
        const auto& run = injected.result;

        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(on_screen(run.out, "Cannot open USERINFO.NEW")) << run.out;
        EXPECT_FALSE(on_screen(run.out, "All Done!")) << run.out;
        EXPECT_NE(run.err.find("Program Return: Operation not permitted\n"), std::string::npos)
            << run.err;
        EXPECT_EQ(dir.read("USERINFO.DAT"), old_text);
        struct stat st {};
        ASSERT_EQ(stat((dir / "USERINFO.DAT").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.uid);
        EXPECT_EQ(st.st_gid, c.gid);
        EXPECT_FALSE(dir.exists("USERINFO.BAK"));
    }
}

// Where hard links are refused the copy is guarded as the user file is: it
// may hold a password, and the board's account must still own its backup.
TEST(InjectedFailureAsRoot, CopiedBackupKeepsOwnerAndMode) {
    QUENDIX_REQUIRE_STRACE();
    if (geteuid() != 0) GTEST_SKIP() << "only root gives the copy away";
    scratch_dir dir;
    const std::string old_text = sample_text();
    dir.write("USERINFO.DAT", old_text);
    ASSERT_EQ(chown((dir / "USERINFO.DAT").c_str(), 4321, 4322), 0);
    ASSERT_EQ(chmod((dir / "USERINFO.DAT").c_str(), 0640), 0);

    const auto injected =
        run_injected(dir, {"V-SYSOP", "45"}, watch_user, {error(calls::link, "EPERM")});
    QUENDIX_EXPECT_ALL_FIRED(injected);
    const auto& run = injected.result;

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(dir.read("USERINFO.BAK"), old_text);
    struct stat st {};
    ASSERT_EQ(stat((dir / "USERINFO.BAK").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_nlink, 1u) << "a copy, not a second name";
}

// Held for a second right after it is made, each file of the run's own is
// already no more open than the user file: a reader who opened it while it
// was wider would keep reading what may be a password.
TEST(InjectedDelay, FilesMadeAreNeverWiderThanTheUserFile) {
    QUENDIX_REQUIRE_STRACE();
    const injection held_when_made{calls::open, "delay_exit=1000000", "1"};
    struct made_case {
        const char* name;
        std::vector<std::string> watched;
        std::vector<injection> faults;
    };
    const made_case cases[] = {
        {"USERINFO.NEW", watch_new, {held_when_made}},
        {"USERINFO.BAK", watch_backup, {error(calls::link, "EPERM"), held_when_made}},
    };
    // Nothing of the mode a file is made with is masked away.
    const scoped_umask open_mask(0);
    const mode_t user_file_mode = 0600;
    for (const made_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        dir.write("USERINFO.DAT", sample_text());
        ASSERT_EQ(chmod((dir / "USERINFO.DAT").c_str(), user_file_mode), 0);
        const std::string made = (dir / c.name).string();

        std::atomic<bool> ended = false;
        injected_run injected;
        std::jthread runner([&] {
            injected = run_injected(dir, {"V-SYSOP", "45"}, c.watched, c.faults);
            ended = true;
        });
        mode_t widest = 0;
        int looks = 0;
        while (!ended) {
            struct stat st {};
            if (lstat(made.c_str(), &st) == 0) {
                widest |= st.st_mode & 07777;
                ++looks;
            }
        }
        runner.join();

        QUENDIX_EXPECT_ALL_FIRED(injected);
        EXPECT_EQ(injected.result.status, 0) << injected.result.out << injected.result.err;
        EXPECT_GT(looks, 0) << "the file was never seen";
        EXPECT_EQ(widest & ~user_file_mode, 0u) << "mode " << std::oct << widest;
    }
}

// The backup copy is of the user file the run read, not of whatever has come
// under its name since: here another file, renamed over it while the backup
// link is held up and then refused.
TEST(InjectedFailure, CopiedBackupIsTheFileTheRunRead) {
    QUENDIX_REQUIRE_STRACE();
    scratch_dir dir;
    dir.write("USERINFO.DAT", sample_text());
    const std::string other = sample_with({"SWAPPED-IN", "99"});
    dir.write("OTHER.DAT", other);
    const std::vector<injection> faults{{calls::link, "error=EPERM:delay_enter=3000000"}};
    const scratch_dir trace_home;
    const std::string trace = (trace_home / "trace").string();
    const auto wrapper = strace_wrapper(dir, watch_user, faults, trace);

    run_result run;
    std::atomic<bool> ended = false;
    {
        std::jthread runner([&] {
            run = run_quendix(dir.path(), {"V-SYSOP", "45"}, wrapper);
            ended = true;
        });
        // The new file complete: the user file has been read, and the link
        // comes next.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ended && dir.read("USERINFO.NEW") != typical_result() &&
               std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_FALSE(ended) << "the run ended before the new file was seen: " << run.out << run.err;
        std::filesystem::rename(dir / "OTHER.DAT", dir / "USERINFO.DAT");
    }
    for (const auto& never : unfired(faults, trace_home.read("trace").value_or("")))
        ADD_FAILURE() << never << " never fired";

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(dir.read("USERINFO.BAK"), sample_text()) << "the file the run read";
    EXPECT_EQ(dir.read("USERINFO.DAT"), typical_result());
}

} // namespace
