/*
 * Takes an exclusive flock on a directory, waiting while another holder has it; fd_ is -1 whenever
 * the lock is not held.
 */
#include "support/held_directory_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quendix::testing {

held_directory_lock::held_directory_lock(const scratch_dir& dir)
    : fd_(open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) release();
}

void held_directory_lock::release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

} // namespace quendix::testing
