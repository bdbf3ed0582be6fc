#include "support/held_directory_lock.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace quendix::testing {

held_directory_lock::held_directory_lock(const scratch_dir& dir, const std::string& name)
    : path_((dir / name).string()),
      fd_(open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600)) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &lock) != 0) release();
}

void held_directory_lock::release() {
    if (fd_ < 0) return;
    unlink(path_.c_str());
    close(fd_);
    fd_ = -1;
}

} // namespace quendix::testing
