// What other accounts and programs of the board do while a run works: an
// account that may only read takes every lock it can, and another program
// puts another file under the user file's name between the run's read and
// its backup, or under the new file's just before the install. Neither makes the run wait, nor ends
// it in "All Done!" with a backup that is not the file it read.
#include "install_check.hpp"
#include "strace_injection.hpp"
#include "support/command_under_test.hpp"
#include "support/run_process.hpp"
#include "support/sample.hpp"
#include "support/scratch_dir.hpp"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quendix::testing;

namespace {

using clock_type = std::chrono::steady_clock;

constexpr uid_t nobody = 65534;

// A process of an account that may read the directory but not write it,
// holding every lock such an account can take on the directory and on each
// file named: flock, and OFD and process read locks. It checks, too, that
// it cannot make the run's new file.
class read_only_locker {
  public:
    read_only_locker(const scratch_dir& dir, const std::vector<std::string>& entries) {
        std::vector<std::string> paths;
        for (const auto& entry : entries) paths.push_back((dir / entry).string());
        const std::string new_file = (dir / "USERINFO.NEW").string();
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(1);
            if (open(new_file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600) >= 0) _exit(2);
            char held = 0;
            for (const auto& path : paths) {
                const int fd = open(path.c_str(), O_RDONLY);
                struct flock lock {};
                lock.l_type = F_RDLCK;
                lock.l_whence = SEEK_SET;
                if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0 ||
                    fcntl(fd, F_OFD_SETLK, &lock) != 0)
                    _exit(3);
                const int second = open(path.c_str(), O_RDONLY);
                if (second < 0 || fcntl(second, F_SETLK, &lock) != 0) _exit(4);
                ++held;
            }
            if (write(ready[1], &held, 1) != 1) _exit(5);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char held = 0;
        held_ =
            pid_ > 0 && read(ready[0], &held, 1) == 1 && held == static_cast<char>(paths.size());
        close(ready[0]);
    }
    ~read_only_locker() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    read_only_locker(const read_only_locker&) = delete;
    read_only_locker& operator=(const read_only_locker&) = delete;

    bool held() const { return held_; }

  private:
    pid_t pid_ = -1;
    bool held_ = false;
};

TEST(ReadOnlyAccount, HoldingEveryLockItCanTakeMakesNoRunWait) {
    QUENDIX_POSIX_ONLY("the locks and the account are POSIX's");
    if (geteuid() != 0) GTEST_SKIP() << "another account needs root";
    scratch_dir dir;
    dir.write("USERINFO.DAT", sample_text());
    dir.write("USERINFO.BAK", "an older backup\r\n");
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    for (const char* name : {"USERINFO.DAT", "USERINFO.BAK"})
        std::filesystem::permissions(dir / name, std::filesystem::perms(0644));

    const read_only_locker locker(dir, {".", "USERINFO.DAT", "USERINFO.BAK"});
    ASSERT_TRUE(locker.held()) << "the account could not take its locks (or made USERINFO.NEW)";
    const auto started = clock_type::now();
    const auto result = run_quendix(dir.path(), {"V-SYSOP", "45"});
    const auto took = clock_type::now() - started;

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(on_screen(result.out, "All Done!")) << result.out;
    EXPECT_EQ(dir.read("USERINFO.DAT"), sample_with({"V-SYSOP", "45"}));
    EXPECT_EQ(dir.read("USERINFO.BAK"), sample_text());
    EXPECT_FALSE(dir.exists("USERINFO.NEW"));
    // A wait would take ten seconds; a loaded machine may take a few.
    EXPECT_LT(took, std::chrono::seconds(4));
}

// Another program renames a file of its own onto USERINFO.DAT while the run,
// having read the old one, is about to keep it as the backup.
TEST(SwappedUserFile, BetweenTheReadAndTheBackupIsNeverTakenForTheBackup) {
    QUENDIX_REQUIRE_STRACE();
    scratch_dir dir;
    dir.write("USERINFO.DAT", sample_text());
    dir.write("USERINFO.BAK", "an older backup\r\n");
    const std::string others = sample_with({"SOMEONE-ELSE", "77"});
    dir.write("OTHER.DAT", others);
    scratch_dir record;
    // The old backup goes just before the second name is given: the delay
    // holds the run there.
    const std::vector<injection> slow_link{{calls::link, "delay_enter=1500000", "1"}};
    const auto wrapper =
        strace_wrapper(dir, all_user_entries, slow_link, (record / "trace").string());

    bool swapped = false;
    std::jthread other_program([&] {
        const auto deadline = clock_type::now() + std::chrono::seconds(30);
        while (dir.exists("USERINFO.BAK") && clock_type::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        swapped = std::rename((dir / "OTHER.DAT").c_str(), (dir / "USERINFO.DAT").c_str()) == 0;
    });
    const auto result = run_quendix(dir.path(), {"V-SYSOP", "45"}, wrapper);
    other_program.join();

    ASSERT_TRUE(fired(slow_link.front(), record.read("trace").value_or("")));
    ASSERT_TRUE(swapped);
    if (result.status == 0) {
        EXPECT_EQ(dir.read("USERINFO.BAK"), sample_text()) << "the backup is not the file read";
    } else {
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(on_screen(result.out, "USERINFO.DAT was changed by another program meanwhile"))
            << result.out;
        EXPECT_FALSE(on_screen(result.out, "All Done!")) << result.out;
        // The other program's file stays where it put it.
        EXPECT_EQ(dir.read("USERINFO.DAT"), others);
    }
    EXPECT_FALSE(dir.exists("USERINFO.NEW"));
}

// Another program puts a file of its own under USERINFO.NEW after the run's
// last look at it and before its rename: the run may install that file,
// but it says so and never "All Done!".
TEST(SwappedNewFile, BeforeTheInstallIsNoSuccess) {
    QUENDIX_REQUIRE_STRACE();
    scratch_dir dir;
    dir.write("USERINFO.DAT", sample_text());
    const std::string others = sample_with({"SOMEONE-ELSE", "77"});
    dir.write("OTHER.NEW", others);
    scratch_dir record;
    const std::vector<injection> slow_rename{{calls::rename, "delay_enter=1500000", "1"}};
    const auto wrapper =
        strace_wrapper(dir, all_user_entries, slow_rename, (record / "trace").string());

    bool swapped = false;
    std::jthread other_program([&] {
        // The backup is made just before the install.
        const auto deadline = clock_type::now() + std::chrono::seconds(30);
        while (!dir.exists("USERINFO.BAK") && clock_type::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        swapped = std::rename((dir / "OTHER.NEW").c_str(), (dir / "USERINFO.NEW").c_str()) == 0;
    });
    const auto result = run_quendix(dir.path(), {"V-SYSOP", "45"}, wrapper);
    other_program.join();

    ASSERT_TRUE(fired(slow_rename.front(), record.read("trace").value_or("")));
    ASSERT_TRUE(swapped);
    // Mostly the swap comes during the held-up rename, and the run installs
    // the other file; on a loaded machine it may come before the last look
    // at USERINFO.NEW, which then finds it.
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_TRUE(on_screen(result.out, "USERINFO.DAT was changed by another program meanwhile") ||
                on_screen(result.out, "USERINFO.NEW was changed by another program meanwhile"))
        << result.out;
    EXPECT_FALSE(on_screen(result.out, "All Done!")) << result.out;
    EXPECT_EQ(dir.read("USERINFO.BAK"), sample_text());
}

} // namespace
