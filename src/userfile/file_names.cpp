#include "userfile/file_names.hpp"

#include <cerrno>
#include <sys/stat.h>

namespace quendix {

bool entry_exists(const char* name) {
    struct stat st {};
    if (lstat(name, &st) == 0) return true;
    return errno != ENOENT && errno != ENOTDIR;
}

const user_file_names* find_user_file() {
    if (entry_exists(upper_case_names.user_file)) return &upper_case_names;
    if (entry_exists(lower_case_names.user_file)) return &lower_case_names;
    return nullptr;
}

} // namespace quendix
