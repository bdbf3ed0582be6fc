#include "userfile/file_names.hpp"

#include "userfile/file_system.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

namespace quendix {
namespace {

const user_file_names* look_for_user_file() {
    if (fs::entry_exists(upper_case_names.user_file)) return &upper_case_names;
    if (fs::entry_exists(lower_case_names.user_file)) return &lower_case_names;
    return nullptr;
}

} // namespace

const user_file_names* find_user_file() {
    if (const user_file_names* found = look_for_user_file()) return found;
    // Seen through a FUSE or network mount while another machine replaces
    // it, the name can be missing for a moment, longer on a loaded machine:
    // there, looks for most of a second before it counts; elsewhere one.
    const int looks = fs::turn_kept_while_running() ? 1 : 7;
    auto pause = std::chrono::milliseconds(20);
    for (int look = 0; look < looks; ++look) {
        std::this_thread::sleep_for(pause);
        if (const user_file_names* found = look_for_user_file()) return found;
        pause = std::min(pause * 2, std::chrono::milliseconds(200));
    }
    return nullptr;
}

} // namespace quendix
