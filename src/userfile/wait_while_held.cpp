/*
 * Polls the file until it is free or time is up; the file is asked first, so a free one gives true
 * even past the deadline.
 */
#include "userfile/wait_while_held.hpp"

#include "userfile/file_system.hpp"

#include <algorithm>
#include <thread>

namespace quendix {

bool wait_while_held(const char* name, std::chrono::steady_clock::time_point deadline) {
    constexpr auto pause = std::chrono::milliseconds(50);
    while (fs::held_open(name)) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // With 20 ms left it sleeps 20, not 50.
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    }
    return true;
}

} // namespace quendix
