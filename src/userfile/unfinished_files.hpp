#pragma once
// The files a run makes and has not yet put in place (the new file, a backup
// being copied): whatever ends the run takes them away again, the failure
// ending and SIGINT, SIGTERM and SIGHUP too, as long as each is still the
// file this run made under that name.
#include "io/write_all.hpp"

namespace quendix::fs {

// From now on `file`, made under `name`, is removed at any ending. The name
// must outlive the process (a literal).
void begin_unfinished(file_handle file, const char* name);
// The file is in place, or gone: no ending touches its name any more.
void hand_over(file_handle file);
// Removes every file still begun; safe in a signal handler.
void remove_unfinished_files();

// Process-wide, once at start-up: the removal at every ending, and the
// settings the file code relies on.
void set_up_file_endings();

} // namespace quendix::fs
