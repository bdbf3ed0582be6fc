// Run as root through a FUSE mount that shows one owner for every file
// (bindfs --force-user, as a sysop mounts the board's directory to see it
// as the board's account's): the new file looks right at once, but the file
// under it is root's until it is given the user file's owner. The board's
// account, working in the directory itself, must still open its user file.
#include "support/command_under_test.hpp"
#include "support/run_process.hpp"
#include "support/sample.hpp"
#include "support/scratch_dir.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace quendix::testing;

namespace {

constexpr uid_t board_uid = 4321;
constexpr gid_t board_gid = 4322;

// `board` shown at `point` with every file the board's account's.
class forced_owner_mount {
  public:
    forced_owner_mount(const std::filesystem::path& board, const std::filesystem::path& point)
        : point_(point) {
        if (geteuid() != 0) {
            failure_ = "only root gives the new file away";
        } else if (access("/dev/fuse", R_OK | W_OK) != 0) {
            failure_ = "no /dev/fuse";
        } else if (run_process("/", {"sh", "-c", "command -v bindfs"}).status != 0) {
            failure_ = "bindfs is not installed";
        } else {
            std::filesystem::create_directories(point);
            const auto mounted = run_process(
                "/",
                {"bindfs", "-o", "attr_timeout=0,entry_timeout=0,negative_timeout=0",
                 "--force-user=" + std::to_string(board_uid),
                 "--force-group=" + std::to_string(board_gid), board.string(), point.string()});
            if (mounted.status == 0)
                mounted_ = true;
            else
                failure_ = "bindfs cannot mount here: " + mounted.err;
        }
    }
    ~forced_owner_mount() {
        if (!mounted_) return;
        for (const char* program : {"fusermount3", "fusermount"})
            if (run_process("/", {program, "-u", point_.string()}).status == 0) return;
        run_process("/", {"umount", "-l", point_.string()});
    }
    forced_owner_mount(const forced_owner_mount&) = delete;
    forced_owner_mount& operator=(const forced_owner_mount&) = delete;

    const std::string& failure() const { return failure_; }

  private:
    std::filesystem::path point_;
    bool mounted_ = false;
    std::string failure_;
};

TEST(ShownOwnerAsRoot, FileUnderTheMountKeepsTheBoardsOwner) {
    QUENDIX_POSIX_ONLY("bindfs is a Linux FUSE file system");
    scratch_dir home;
    const std::filesystem::path board = home / "board";
    std::filesystem::create_directories(board);
    const std::string old_text = sample_text();
    home.write("board/USERINFO.DAT", old_text);
    ASSERT_EQ(chown(board.c_str(), board_uid, board_gid), 0);
    ASSERT_EQ(chown((board / "USERINFO.DAT").c_str(), board_uid, board_gid), 0);
    ASSERT_EQ(chmod((board / "USERINFO.DAT").c_str(), 0660), 0);
    const forced_owner_mount mount(board, home / "shown");
    if (!mount.failure().empty()) GTEST_SKIP() << mount.failure();

    const run_result run = run_quendix(home / "shown", {"V-SYSOP", "45"});

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(home.read("board/USERINFO.DAT"), with_values(old_text, typical_values));
    for (const char* name : {"USERINFO.DAT", "USERINFO.BAK"}) {
        SCOPED_TRACE(name);
        struct stat st {};
        ASSERT_EQ(stat((board / name).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, board_uid);
        EXPECT_EQ(st.st_gid, board_gid);
        EXPECT_EQ(st.st_mode & 07777, 0660u);
    }
}

} // namespace
