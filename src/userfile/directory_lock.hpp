#pragma once
// Runs in one directory take turns: each holds the directory's lock from
// before it opens the user file until it ends, so that the next one reads
// only what the last one installed.
#include <chrono>
#include <functional>

namespace quendix::fs {

enum class directory_lock {
    held,        // ours until the process ends, however it ends
    busy,        // another run kept it for the whole wait
    unavailable, // this file system or folder cannot be locked: go on as before
};

// Takes the lock of the current directory, waiting up to `patience` for
// another run to let it go; `before_waiting` is called once, only where the
// lock is not free at once. After the patience one last try, which does not
// wait: a run that was stopped meanwhile finds the lock as it is now. No
// entry is made in the directory for it.
directory_lock lock_current_directory(std::chrono::milliseconds patience,
                                      const std::function<void()>& before_waiting);

} // namespace quendix::fs
