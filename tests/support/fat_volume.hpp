#pragma once
#include "support/scratch_dir.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace quendix::testing {

// Which of the tools for a FAT volume are not installed (dosfstools'
// mkfs.vfat, fusefat, fusermount, fusermount3 or root's umount); nothing when all are.
std::optional<std::string> fat_tools_missing();

// A FAT volume of the test's own: an image made with mkfs.vfat, mounted
// with fusefat (FUSE needs no vfat driver in the kernel), unmounted when the
// value goes.
class fat_volume {
  public:
    fat_volume();
    ~fat_volume();
    fat_volume(const fat_volume&) = delete;
    fat_volume& operator=(const fat_volume&) = delete;

    // Why the volume could not be made or mounted (FUSE missing or not
    // allowed here); nothing when it is mounted.
    const std::optional<std::string>& failure() const { return failure_; }
    const std::filesystem::path& root() const { return root_; }

  private:
    scratch_dir home_; // the image and the mount point
    std::filesystem::path root_;
    std::optional<std::string> failure_;
    bool mounted_ = false;
};

} // namespace quendix::testing

// Skips where no FAT volume can be mounted, with the reason. In CI, which
// installs the tools, a missing tool is a failure; missing FUSE is a skip.
#define QUENDIX_REQUIRE_FAT_VOLUME(volume)                                                         \
    QUENDIX_POSIX_ONLY("Wine cannot store the new file's access list on a FUSE volume");           \
    if (const auto why = ::quendix::testing::fat_tools_missing()) {                                \
        if (std::getenv("CI") != nullptr) FAIL() << *why << ", and CI must install it";            \
        GTEST_SKIP() << *why;                                                                      \
    }                                                                                              \
    const ::quendix::testing::fat_volume volume;                                                   \
    if (volume.failure()) GTEST_SKIP() << *volume.failure()
