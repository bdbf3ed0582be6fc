#pragma once
#include "support/scratch_dir.hpp"

namespace quendix::testing {

// The directory's lock, held by the test as another run would hold it,
// until release() or the end of its scope.
class held_directory_lock {
  public:
    explicit held_directory_lock(const scratch_dir& dir);
    ~held_directory_lock() { release(); }
    held_directory_lock(const held_directory_lock&) = delete;
    held_directory_lock& operator=(const held_directory_lock&) = delete;

    bool held() const { return fd_ >= 0; }
    void release();

  private:
    int fd_;
};

} // namespace quendix::testing
