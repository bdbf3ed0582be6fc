#pragma once
// POSIX systems only: the Windows console needs no variable.

namespace quendix {

// The variables the display goes by, each null where it is not set: read
// in one pass over the environment, where a getenv of each would make a
// pass of its own (a login's environment holds some 50 variables).
struct terminal_environment {
    const char* term = nullptr;
    const char* lc_all = nullptr;
    const char* lc_ctype = nullptr;
    const char* lang = nullptr;
    const char* terminfo = nullptr;
    const char* terminfo_dirs = nullptr;
    const char* home = nullptr;
};

// The first setting of each, as getenv finds it.
terminal_environment read_terminal_environment();

} // namespace quendix
