#pragma once
#include "support/scratch_dir.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quendix::testing {

// A small file system of the test's own, mounted in a scratch directory and
// unmounted when the value goes (mounting needs root).
class small_volume {
  public:
    enum class kind {
        tmpfs,
        // An image made with mkfs.ext4 -m 5: 5% of its blocks kept for root.
        ext4_with_reserve,
    };
    small_volume(kind what, std::uint64_t bytes);
    ~small_volume();
    small_volume(const small_volume&) = delete;
    small_volume& operator=(const small_volume&) = delete;

    // Why it could not be made or mounted; nothing when it is mounted.
    const std::optional<std::string>& failure() const { return failure_; }
    const std::filesystem::path& root() const { return root_; }

  private:
    scratch_dir home_; // the image and the mount point
    std::filesystem::path root_;
    std::optional<std::string> failure_;
    bool mounted_ = false;
};

// The blocks of a mounted file system: free to root, and free to anybody.
struct free_blocks {
    std::uint64_t to_root = 0;
    std::uint64_t to_anybody = 0;
    bool operator==(const free_blocks&) const = default;
};
free_blocks free_blocks_of(const std::filesystem::path& path);
void PrintTo(const free_blocks& blocks, std::ostream* os);

} // namespace quendix::testing
