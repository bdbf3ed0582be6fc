#include "userfile/directory_lock.hpp"

#include "userfile/file_system.hpp"
#include "userfile/unfinished_files.hpp"

#include <random>
#include <thread>

namespace quendix::fs {
namespace {

using clock_type = std::chrono::steady_clock;

// How long a file must stand unchanged before its maker counts as ended:
// one just made on this machine's disk, and one where nothing tells. A
// live run changes its file many times a second; one killed leaves it as
// it was, and the wait of ten seconds still has room for the next run.
// A file just made is locked in the next step, but a loaded machine can
// hold a run up between the two for half a second and more.
constexpr auto young_patience = std::chrono::seconds(2);
constexpr auto unsure_patience = std::chrono::seconds(4);

} // namespace

turn take_turn(const char* name, clock_type::time_point deadline,
               const std::function<void()>& before_waiting, file_handle& new_file) {
    // Runs that look at the same moments would meet again and again: each
    // looks at its own pace.
    std::minstd_rand pace(static_cast<unsigned>(clock_type::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> pause_ms(10, 40);
    bool waited = false;
    bool just_removed = false;
    file_sight last_seen;
    auto unchanged_since = clock_type::now();
    for (;;) {
        switch (claim_new_file(name, new_file)) {
        case claim::made:
            begin_unfinished(new_file, name);
            return turn::ours;
        case claim::failed:
            return turn::failed;
        case claim::taken:
            break;
        }
        file_sight seen;
        const leftover found = look_at_leftover(name, seen);
        const auto now = clock_type::now();
        if (found == leftover::planted) return turn::failed;
        // Free again: made at once, unless another run took it as quickly
        // the last time too.
        const bool removed = found == leftover::removed;
        if ((found == leftover::none || removed) && !just_removed) {
            just_removed = removed;
            continue;
        }
        just_removed = false;
        if (found == leftover::in_use || seen != last_seen) {
            last_seen = seen;
            unchanged_since = now;
        } else if (now - unchanged_since >=
                   (found == leftover::young ? young_patience : unsure_patience)) {
            if (remove_if_unchanged(name, seen)) {
                just_removed = true;
                continue;
            }
            unchanged_since = now;
        }
        if (now >= deadline) return turn::busy;
        if (!waited) {
            waited = true;
            before_waiting();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(pace)));
    }
}

} // namespace quendix::fs
