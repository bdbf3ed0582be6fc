#pragma once
// Runs in one directory take turns through the directory itself, on every
// file system and from every machine that shares it: the new file is the
// turn. A run makes it under its name, which succeeds for one run at a
// time; the others wait until it is installed or gone. Whoever can read the
// directory but not write it cannot make a run wait.
#include "io/write_all.hpp"

#include <chrono>
#include <functional>

namespace quendix::fs {

enum class turn {
    ours,   // the new file is made: ours until installed or removed
    busy,   // another run kept it for the whole wait
    failed, // the name cannot be made (a planted link, no right to write)
};

// How long a file must stand unchanged before its maker counts as ended:
// one just made on this machine's disk, and one where nothing tells. A
// live run changes its file many times a second; one killed leaves it as
// it was, and the wait of ten seconds still has room for the next run.
// A file just made is locked in the next step, but a loaded machine can
// hold a run up between the two for half a second and more.
constexpr auto young_patience = std::chrono::seconds(2);
constexpr auto unsure_patience = std::chrono::seconds(4);

// Makes the new file `name`, waiting until `deadline` while another run's
// stands there; `before_waiting` is called once, only where the run waits.
// A file whose maker has ended is removed and the name taken: at once
// where its lock tells (this machine's own disks), after it has stood
// unchanged for a few seconds elsewhere. The file made is begun as
// unfinished, so that any ending removes it. On failure the reason is left
// for last_error_number().
turn take_turn(const char* name, std::chrono::steady_clock::time_point deadline,
               const std::function<void()>& before_waiting, file_handle& new_file);

} // namespace quendix::fs
