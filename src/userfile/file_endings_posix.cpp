#include "console/ending.hpp"
#include "console/platform/ending_signals.hpp"
#include "userfile/unfinished_files.hpp"

#include <csignal>

namespace quendix::fs {

void set_up_file_endings() {
    // A file size limit (ulimit -f) makes a write fail with EFBIG, reported
    // like any other failed write, instead of killing the run half-way.
    signal(SIGXFSZ, SIG_IGN);
    set_ending_hook(remove_unfinished_files);
    ending_signals::catch_all();
}

} // namespace quendix::fs
