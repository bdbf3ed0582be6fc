/*
 * Looks for the user file under its upper-case name first, which wins where both are present.
 */
#include "userfile/file_names.hpp"

#include "userfile/file_system.hpp"

namespace quendix {

const user_file_names* find_user_file() {
    if (fs::entry_exists(upper_case_names.user_file)) return &upper_case_names;
    if (fs::entry_exists(lower_case_names.user_file)) return &lower_case_names;
    return nullptr;
}

} // namespace quendix
