#pragma once
// A 1.44 MB floppy image with a FAT file system, made with dosfstools and
// filled and read with mtools, for DOSBox to mount as drive A or B: DOS's
// own file system as DOS sees it, not a Linux folder shown as a drive.
#include "support/scratch_dir.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quendix::testing {

class fat_image {
  public:
    fat_image();
    const std::filesystem::path& path() const { return path_; }

    void put(const std::string& name, const std::string& bytes, bool read_only = false) const;
    // A file that takes every cluster still free.
    void fill() const;
    std::optional<std::string> read(const std::string& name) const;
    // The names in the root directory as DOS stores them, sorted.
    std::vector<std::string> names() const;

  private:
    scratch_dir home_;
    std::filesystem::path path_;
};

} // namespace quendix::testing
