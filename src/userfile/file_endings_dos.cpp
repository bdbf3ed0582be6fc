#include "console/ending.hpp"
#include "userfile/unfinished_files.hpp"

namespace quendix::fs {

// No signals on DOS, and Ctrl-C does not end a run (the start-up's handler):
// only the failure ending removes the files a run has begun.
void set_up_file_endings() {
    set_ending_hook(remove_unfinished_files);
}

} // namespace quendix::fs
