#pragma once

namespace quendix {

// The three files of one user, all in the current directory.
struct user_file_names {
    const char* user_file; // USERINFO.DAT
    const char* new_file;  // USERINFO.NEW
    const char* backup;    // USERINFO.BAK
};

inline constexpr user_file_names upper_case_names{"USERINFO.DAT", "USERINFO.NEW", "USERINFO.BAK"};
inline constexpr user_file_names lower_case_names{"userinfo.dat", "userinfo.new", "userinfo.bak"};

// USERINFO.DAT, or userinfo.dat where only that one is present (as DOS
// emulators create it), with the other two names in its case; null when
// neither is present.
const user_file_names* find_user_file();

} // namespace quendix
