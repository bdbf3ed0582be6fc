#pragma once
#include "support/scratch_dir.hpp"

#include <string>

namespace quendix::testing {

// The directory's turn, held by the test as another run would hold it: its
// new file (USERINFO.NEW, or `name`) made and kept open with a write lock,
// until release() removes it or the end of its scope.
class held_directory_lock {
  public:
    explicit held_directory_lock(const scratch_dir& dir, const std::string& name = "USERINFO.NEW");
    ~held_directory_lock() { release(); }
    held_directory_lock(const held_directory_lock&) = delete;
    held_directory_lock& operator=(const held_directory_lock&) = delete;

    bool held() const { return fd_ >= 0; }
    void release();

  private:
    std::string path_;
    int fd_;
};

} // namespace quendix::testing
