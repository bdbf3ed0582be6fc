#include "userfile/file_names.hpp"

#include "userfile/file_system.hpp"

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
    // Seen through a FUSE mount while another machine replaces it, the name
    // can be missing for an instant: one more look before it counts.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return look_for_user_file();
}

} // namespace quendix
