#pragma once
#include "support/scratch_dir.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace quendix::testing {

// A small file system of the test's own, mounted in a scratch directory and
// unmounted when the value goes.
class scratch_volume {
  public:
    enum class kind {
        // Mounting it needs root.
        tmpfs,
        // An image made with mkfs.ext4 -m 5: 5% of its blocks kept for root.
        // Mounting it needs root.
        ext4_with_reserve,
        // An image made with mkfs.vfat, mounted with fusefat (FUSE needs no
        // vfat driver in the kernel, nor root).
        fat,
    };
    scratch_volume(kind what, std::uint64_t bytes);
    ~scratch_volume();
    scratch_volume(const scratch_volume&) = delete;
    scratch_volume& operator=(const scratch_volume&) = delete;

    // Why it could not be made or mounted; nothing when it is mounted.
    const std::optional<std::string>& failure() const { return failure_; }
    const std::filesystem::path& root() const { return root_; }

  private:
    void mount_with_root(kind what, std::uint64_t bytes);
    void mount_fat(std::uint64_t bytes);

    scratch_dir home_; // the image and the mount point
    std::filesystem::path root_;
    std::optional<std::string> failure_;
    bool mounted_ = false;
    bool fuse_ = false;
};

// Which of the tools for a FAT volume are not installed (dosfstools'
// mkfs.vfat, fusefat, fusermount, fusermount3 or root's umount); nothing
// when all are.
std::optional<std::string> fat_tools_missing();

// The blocks of a mounted file system: free to root, and free to anybody.
struct free_blocks {
    std::uint64_t to_root = 0;
    std::uint64_t to_anybody = 0;
    bool operator==(const free_blocks&) const = default;
};
free_blocks free_blocks_of(const std::filesystem::path& path);
void PrintTo(const free_blocks& blocks, std::ostream* os);

} // namespace quendix::testing

// A FAT volume of 32 MiB, or a skip where none can be mounted, with the
// reason. In CI, which installs the tools, a missing tool is a failure;
// missing FUSE is a skip.
#define QUENDIX_REQUIRE_FAT_VOLUME(volume)                                                         \
    QUENDIX_POSIX_ONLY("Wine cannot store the new file's access list on a FUSE volume");           \
    if (const auto why = ::quendix::testing::fat_tools_missing()) {                                \
        if (std::getenv("CI") != nullptr) FAIL() << *why << ", and CI must install it";            \
        GTEST_SKIP() << *why;                                                                      \
    }                                                                                              \
    const ::quendix::testing::scratch_volume volume(::quendix::testing::scratch_volume::kind::fat, \
                                                    std::uint64_t{32} << 20);                      \
    if (volume.failure()) GTEST_SKIP() << *volume.failure()
