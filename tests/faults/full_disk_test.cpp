// Root's run on a disk that fills: it stops where any other account's run
// would, never takes the blocks kept for root, and gives back the space of
// the copy it could not finish.
#include "install_check.hpp"
#include "strace_injection.hpp"
#include "support/run_process.hpp"
#include "support/sample.hpp"
#include "support/scratch_dir.hpp"
#include "support/scratch_volume.hpp"

#include <cstdint>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

using namespace quendix::testing;

namespace {

constexpr std::uint64_t tebibyte = std::uint64_t{1} << 40;

// A user file that takes a few KiB on the disk and reads as a TiB more.
enum class user_file {
    small,
    // A hole of 1 TiB on line 1: the update copies it.
    hole_in_first_line,
    // A hole of 1 TiB behind the 18 lines: only a copied backup takes it.
    hole_behind_the_lines,
};

void write_user_file(const std::filesystem::path& file, user_file kind) {
    const std::string sample = sample_text();
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    const off_t at = kind == user_file::hole_in_first_line ? static_cast<off_t>(tebibyte) : 0;
    ASSERT_EQ(pwrite(fd, sample.data(), sample.size(), at), static_cast<ssize_t>(sample.size()));
    if (kind == user_file::hole_behind_the_lines) {
        ASSERT_EQ(pwrite(fd, "\n", 1, static_cast<off_t>(tebibyte)), 1);
    }
    close(fd);
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
}

std::uint64_t size_of(user_file kind) {
    const std::uint64_t sample = sample_text().size();
    switch (kind) {
    case user_file::small:
        return sample;
    case user_file::hole_in_first_line:
        return tebibyte + sample;
    case user_file::hole_behind_the_lines:
        return tebibyte + 1;
    }
    return 0;
}

// The board's account writes until the disk is full for it, as a busy board
// or its logs would.
void fill_to_unprivileged_limit(const std::filesystem::path& volume) {
    const std::filesystem::path filler = volume / "filler";
    std::filesystem::create_directory(filler);
    ASSERT_EQ(chown(filler.c_str(), 65534, 65534), 0);
    // Later rounds take the blocks that the first one's reservations held.
    run_process(filler, {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "sh", "-c",
                         "for i in 1 2 3 4; do dd if=/dev/zero of=fill$i bs=4k 2>/dev/null; "
                         "sync; done"});
    ASSERT_EQ(free_blocks_of(volume).to_anybody, 0u) << "the disk is not full for the account";
}

// The bytes the traced run wrote to the new file.
std::uint64_t bytes_written(const std::string& trace) {
    static const std::regex write_call(R"(^(?:\d+\s+)?write\(.*\) = (\d+)$)");
    std::uint64_t total = 0;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, write_call)) total += std::stoull(match[1]);
    }
    return total;
}

struct full_disk_case {
    const char* name;
    scratch_volume::kind volume;
    std::uint64_t volume_bytes;
    user_file file;
    bool filled;
    // Hard links refused, so that the backup is a copy.
    bool backup_copied = false;
};

std::ostream& operator<<(std::ostream& out, const full_disk_case& c) {
    return out << c.name;
}

class FullDiskAsRoot : public ::testing::TestWithParam<full_disk_case> {};

TEST_P(FullDiskAsRoot, StopsBeforeTheReserveAndGivesTheSpaceBack) {
    const full_disk_case& c = GetParam();
    QUENDIX_POSIX_ONLY("file systems mounted for the test");
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as the sysop's root";
    QUENDIX_REQUIRE_STRACE();
    const scratch_volume volume(c.volume, c.volume_bytes);
    if (volume.failure()) GTEST_SKIP() << *volume.failure();
    const scratch_dir node_dir(volume.root());
    const std::filesystem::path& node = node_dir.path();
    ASSERT_EQ(chmod(node.c_str(), 0777), 0);
    ASSERT_NO_FATAL_FAILURE(write_user_file(node / "USERINFO.DAT", c.file));
    if (c.filled) {
        ASSERT_NO_FATAL_FAILURE(fill_to_unprivileged_limit(volume.root()));
    }
    struct statvfs vfs {};
    ASSERT_EQ(statvfs(node.c_str(), &vfs), 0);
    const free_blocks before = free_blocks_of(node);

    const scratch_dir trace_home;
    const std::string trace = (trace_home / "trace").string();
    std::vector<injection> faults;
    if (c.backup_copied) faults.push_back({calls::link, "error=EPERM"});
    const auto run =
        run_quendix(node, {"V-SYSOP", "45"},
                    strace_wrapper(node_dir, {"USERINFO.NEW", "USERINFO.BAK"}, faults, trace));
    const std::string traced = trace_home.read("trace").value_or("");
    for (const auto& never : unfired(faults, traced)) ADD_FAILURE() << never << " never fired";

    free_blocks after = free_blocks_of(node);
    RecordProperty("free_before", std::to_string(before.to_root) + " blocks, " +
                                      std::to_string(before.to_anybody) + " to anybody");
    RecordProperty("free_after", std::to_string(after.to_root) + " blocks, " +
                                     std::to_string(after.to_anybody) + " to anybody");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(run.err, "Program Return: No space left on device\n");
    EXPECT_FALSE(std::filesystem::exists(node / "USERINFO.BAK"));
    EXPECT_EQ(std::filesystem::file_size(node / "USERINFO.DAT"), size_of(c.file));
    // The new file goes with the failure, whole or not: left, it would
    // stand in the next run's way.
    EXPECT_TRUE(on_screen(run.out, c.backup_copied ? "Cannot rename USERINFO.DAT"
                                                   : "Cannot write USERINFO.NEW"))
        << run.out;
    EXPECT_FALSE(std::filesystem::exists(node / "USERINFO.NEW"));
    EXPECT_EQ(after, before) << "the space of the copy is back";
    // Never more than anybody could have written: not a block kept for root.
    EXPECT_LE(bytes_written(traced), before.to_anybody * vfs.f_frsize);
}

// A disk with a few blocks left and none kept for root, as a nearly full
// FAT card: the update, which needs one block, still goes in.
TEST(NearlyFullDiskAsRoot, AFewBlocksLeftAreEnough) {
    QUENDIX_POSIX_ONLY("file systems mounted for the test");
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount the volume";
    const scratch_volume volume(scratch_volume::kind::tmpfs, std::uint64_t{1} << 20);
    if (volume.failure()) GTEST_SKIP() << *volume.failure();
    const scratch_dir node_dir(volume.root());
    ASSERT_NO_FATAL_FAILURE(write_user_file(node_dir.path() / "USERINFO.DAT", user_file::small));
    struct statvfs vfs {};
    ASSERT_EQ(statvfs(node_dir.path().c_str(), &vfs), 0);
    const std::uint64_t left = 3;
    ASSERT_GT(vfs.f_bavail, left);
    const int fd = open((volume.root() / "filler").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(vfs.f_frsize, '\0');
    for (std::uint64_t i = 0; i < vfs.f_bavail - left; ++i) {
        ASSERT_EQ(write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
    }
    close(fd);
    ASSERT_EQ(free_blocks_of(node_dir.path()).to_anybody, left);

    const auto run = run_quendix(node_dir.path(), {"V-SYSOP", "45"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(node_dir.read("USERINFO.DAT"), typical_result());
}

constexpr std::uint64_t mebibyte = 1 << 20;
INSTANTIATE_TEST_SUITE_P(
    Volume, FullDiskAsRoot,
    ::testing::Values(
        full_disk_case{"SparseUserFileOnTmpfs", scratch_volume::kind::tmpfs, 8 * mebibyte,
                       user_file::hole_in_first_line, false},
        full_disk_case{"SparseUserFileBesideTheReserve", scratch_volume::kind::ext4_with_reserve,
                       32 * mebibyte, user_file::hole_in_first_line, false},
        full_disk_case{"DiskFullForTheBoardsAccount", scratch_volume::kind::ext4_with_reserve,
                       32 * mebibyte, user_file::small, true},
        full_disk_case{"SparseTailInACopiedBackup", scratch_volume::kind::ext4_with_reserve,
                       32 * mebibyte, user_file::hole_behind_the_lines, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
