#include "console/ending.hpp"
#include "userfile/unfinished_files.hpp"

#include <windows.h>

namespace quendix::fs {
namespace {

// Ctrl-C, Ctrl-Break, the console's closing: the files go, then the
// system's own handling ends the process.
BOOL WINAPI on_console_event(DWORD) {
    run_ending_hook();
    return FALSE;
}

} // namespace

void set_up_file_endings() {
    set_ending_hook(remove_unfinished_files);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

} // namespace quendix::fs
