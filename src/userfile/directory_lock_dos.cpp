#include "userfile/directory_lock.hpp"

namespace quendix::fs {

directory_lock lock_current_directory(std::chrono::milliseconds, const std::function<void()>&) {
    // DOS runs one program at a time; under DESQview or on a network with
    // SHARE, runs at once are not kept apart (see the README).
    return directory_lock::unavailable;
}

} // namespace quendix::fs
