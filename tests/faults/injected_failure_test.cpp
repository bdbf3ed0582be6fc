#include "install_check.hpp"
#include "strace_injection.hpp"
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

enum class content { absent, old_text, new_text, old_backup, any };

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
};

std::ostream& operator<<(std::ostream& out, const injected_case& c) {
    return out << c.name;
}

const std::string older_backup = "an older backup\r\n";

std::optional<std::string> expected(content what, const install_texts& texts) {
    switch (what) {
    case content::old_text:
        return texts.old_text;
    case content::new_text:
        return texts.new_text;
    case content::old_backup:
        return texts.old_backup;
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

class InjectedFailure : public ::testing::TestWithParam<injected_case> {};

TEST_P(InjectedFailure, EndsAsTheFailedCallRequires) {
    QUENDIX_REQUIRE_STRACE();
    const auto& c = GetParam();
    scratch_dir dir;
    const std::string old_text = sample_text();
    const install_texts texts{old_text, with_values(old_text, typical_values), older_backup,
                              "NOTES.TXT", "not the program's\r\n"};
    lay_out(dir, texts);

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
    // Run as root over root's own file: the owner is already right.
    {"ChownRefusedOwnerAlreadyRight",
     watch_new,
     {error(calls::change_owner, "EPERM")},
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
     new_text,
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
     new_text,
     any},
    // The copy fails: the run stops before the user file is replaced, and
    // no part of a copy is left as the backup.
    {"BackupCopyFindsDiskFull",
     watch_backup,
     {error(calls::link, "EPERM"), error(calls::write, "ENOSPC")},
     "Cannot rename USERINFO.DAT",
     "No space left on device",
     old_text,
     new_text,
     absent},
    {"BackupCopyUnreadable",
     watch_user,
     {error(calls::link, "EPERM"), error(read_from_the_start, "EIO")},
     "Cannot rename USERINFO.DAT",
     "Input/output error",
     old_text,
     new_text,
     absent},
    {"BackupCopyFsyncFails",
     watch_backup,
     {error(calls::link, "EPERM"), error(calls::force_to_disk, "EIO")},
     "Cannot rename USERINFO.DAT",
     "Input/output error",
     old_text,
     new_text,
     absent},
    {"BackupCopyCreateRefused",
     watch_backup,
     {error(calls::link, "EPERM"), error(calls::open, "EACCES")},
     "Cannot rename USERINFO.DAT",
     "Permission denied",
     old_text,
     new_text,
     absent},
    {"RenameNewFileFails",
     watch_new,
     {error(calls::rename, "EIO")},
     "Cannot rename USERINFO.NEW",
     "Input/output error",
     old_text,
     new_text,
     any},
    // The copy is in place; the user file was never moved.
    {"RenameNewFileFailsAfterRefusedLink",
     all_user_entries,
     {error(calls::link, "EPERM"), error(calls::rename, "EIO")},
     "Cannot rename USERINFO.NEW",
     "Input/output error",
     old_text,
     new_text,
     old_text},
    // The first open of the directory is the one that locks it: without the
    // lock the run goes on, as where the directory cannot be locked.
    {"OpenDirectoryToLockRefused",
     {"."},
     {error(calls::open, "EACCES")},
     "All Done!",
     "",
     new_text,
     absent,
     old_text},
    {"LockUnsupported",
     {"."},
     {error(calls::lock, "EOPNOTSUPP", "1+")},
     "All Done!",
     "",
     new_text,
     absent,
     old_text},
    {"OpenDirectoryFails",
     {"."},
     {error(calls::open, "EMFILE", "2")},
     "Cannot write the current directory",
     "Too many open files",
     new_text,
     absent,
     old_text},
    // Writable but not listable: nothing can be forced, and nothing is wrong.
    {"DirectoryNotListable",
     {"."},
     {error(calls::open, "EACCES", "2")},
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

// Root cannot give the new file the user's owner (as on a share that maps
// root to nobody): installing it would lock the board's user out of it.
TEST(InjectedFailureAsRoot, ChownRefusedForAnotherUsersFile) {
    QUENDIX_REQUIRE_STRACE();
    if (geteuid() != 0) GTEST_SKIP() << "only root gives the new file away";
    scratch_dir dir;
    const std::string old_text = sample_text();
    dir.write("USERINFO.DAT", old_text);
    ASSERT_EQ(chown((dir / "USERINFO.DAT").c_str(), 4321, 4322), 0);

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
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_FALSE(dir.exists("USERINFO.BAK"));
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
