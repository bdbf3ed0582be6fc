// Holds a file open as another program of the board would, runs a program
// meanwhile with our standard handles, and ends with that program's status.
//
//   file_holder <sharing> <file> <milliseconds | always> <program> [arguments...]
//
// <sharing> is what others may do meanwhile: any of the letters r (read),
// w (write) and d (delete or rename), or "-" for nothing. The file is let go
// after the given time, or only once the program has ended.
#include "helper_command_line.hpp"

#include <cstdlib>
#include <string>
#include <windows.h>

namespace {

using quendix::testing::command_line;
using quendix::testing::widened;

DWORD sharing_of(const std::string& letters) {
    DWORD share = 0;
    for (const char c : letters) {
        if (c == 'r') share |= FILE_SHARE_READ;
        if (c == 'w') share |= FILE_SHARE_WRITE;
        if (c == 'd') share |= FILE_SHARE_DELETE;
    }
    return share;
}

HANDLE inheritable(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
}

} // namespace

int main(int argc, char** argv) {
    // The holder's own troubles end with statuses no run of the program gives.
    if (argc < 5) return 100;
    const HANDLE held =
        CreateFileW(widened(argv[2]).c_str(), GENERIC_READ | GENERIC_WRITE, sharing_of(argv[1]),
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 101;
    const std::string hold_for = argv[3];
    const DWORD release_after =
        hold_for == "always" ? INFINITE : static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10));

    std::wstring line = command_line(argc, argv, 4);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable(STD_INPUT_HANDLE);
    startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
    startup.hStdError = inheritable(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process))
        return 102;
    if (WaitForSingleObject(process.hProcess, release_after) == WAIT_TIMEOUT) {
        CloseHandle(held);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
