#include "userfile/unfinished_files.hpp"

#include "userfile/file_system.hpp"

#include <atomic>
#include <csignal>

namespace quendix::fs {
namespace {

// Fixed slots, read by a signal handler: a slot is filled before it is
// marked in use, and marked free before it is reused.
struct slot {
    volatile std::sig_atomic_t in_use = 0;
    file_handle file = no_file;
    const char* name = nullptr;
};
slot slots[2];

} // namespace

void begin_unfinished(file_handle file, const char* name) {
    for (slot& s : slots) {
        if (s.in_use != 0) continue;
        s.file = file;
        s.name = name;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        s.in_use = 1;
        return;
    }
}

void hand_over(file_handle file) {
    for (slot& s : slots)
        if (s.in_use != 0 && s.file == file) s.in_use = 0;
}

void remove_unfinished_files() {
    for (slot& s : slots) {
        if (s.in_use == 0) continue;
        // Removed before the slot is freed: a signal in between removes it
        // again, which finds nothing to remove.
        remove_if_same(s.name, s.file);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        s.in_use = 0;
    }
}

} // namespace quendix::fs
