// Runs a program in this console after giving the console a colour of our
// choosing and writing three lines "earlier 1" to "earlier 3", then writes
// down what the console holds: the colour in force, the cursor, and the
// colours of some cells. The tests read that file,
// since the console itself reaches them only as Wine draws it.
//
//   console_probe <attribute, hex> <result file> [--hold <file> | --lock-folder]
//                 <program> [arguments...]
//
// With --hold the probe keeps that file open meanwhile, as another program
// of the board would: reading and writing allowed to others, deleting not.
// With --lock-folder it holds the folder's turn as another run of the
// command would, its USERINFO.NEW made and open, shared for reading only, until the waiting line is
// on row 12 (or 8 seconds passed); it writes down that row and some colours, then lets go. With
// --break-while-waiting it sends Ctrl-C to the console instead, and lets go
// once the program has ended.
#include "helper_command_line.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <windows.h>

namespace {

using quendix::testing::command_line;
using quendix::testing::widened;

WORD attribute_at(HANDLE out, const SMALL_RECT& window, int column, int row) {
    WORD cell = 0;
    DWORD read = 0;
    ReadConsoleOutputAttribute(out, &cell, 1,
                               COORD{static_cast<SHORT>(window.Left + column - 1),
                                     static_cast<SHORT>(window.Top + row - 1)},
                               &read);
    return cell;
}

// Row 12 from column 20 to 72, where the waiting line goes, blanks as "_".
std::string waiting_row(HANDLE out, const SMALL_RECT& window) {
    wchar_t text[53] = {};
    DWORD read = 0;
    ReadConsoleOutputCharacterW(
        out, text, 53,
        COORD{static_cast<SHORT>(window.Left + 19), static_cast<SHORT>(window.Top + 11)}, &read);
    std::string row;
    for (DWORD i = 0; i < read; ++i) row += text[i] == L' ' ? '_' : static_cast<char>(text[i]);
    return row;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const WORD attribute = static_cast<WORD>(std::strtoul(argv[1], nullptr, 16));
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out, &info)) return 3;
    const SMALL_RECT window = info.srWindow;
    const DWORD width = static_cast<DWORD>(window.Right - window.Left + 1);
    DWORD done = 0;
    for (SHORT row = window.Top; row <= window.Bottom; ++row)
        FillConsoleOutputAttribute(out, attribute, width, COORD{window.Left, row}, &done);
    SetConsoleTextAttribute(out, attribute);
    DWORD put = 0;
    const char earlier[] = "earlier 1\nearlier 2\nearlier 3\n";
    WriteConsoleA(out, earlier, sizeof earlier - 1, &put, nullptr);

    int first = 3;
    HANDLE held = INVALID_HANDLE_VALUE;
    HANDLE lock = nullptr;
    const bool break_in = std::string(argv[3]) == "--break-while-waiting";
    if ((std::string(argv[3]) == "--lock-folder" || break_in) && argc > 4) {
        lock = CreateFileW(L"USERINFO.NEW", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (lock == INVALID_HANDLE_VALUE) return 7;
        first = 4;
    }
    if (std::string(argv[3]) == "--hold" && argc > 5) {
        held = CreateFileW(widened(argv[4]).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (held == INVALID_HANDLE_VALUE) return 6;
        first = 5;
    }
    std::wstring line = command_line(argc, argv, first);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process))
        return 4;
    std::string waiting;
    WORD waiting_name = 0;
    WORD waiting_words = 0;
    WORD waiting_banner = 0;
    if (lock != nullptr) {
        for (int tries = 0; tries < 160; ++tries) {
            waiting = waiting_row(out, window);
            if (waiting.rfind("USERINFO.DAT", 0) == 0) break;
            Sleep(50);
        }
        // What the wait shows: the name, the words and the banner's title.
        waiting_name = attribute_at(out, window, 20, 12);
        waiting_words = attribute_at(out, window, 32, 12);
        waiting_banner = attribute_at(out, window, 30, 6);
        if (break_in) {
            // Ctrl-C for the program only: the probe goes on.
            SetConsoleCtrlHandler(nullptr, TRUE);
            GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
            WaitForSingleObject(process.hProcess, 10000);
        }
        // As a run that ends its turn: its new file goes.
        CloseHandle(lock);
        DeleteFileW(L"USERINFO.NEW");
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

    GetConsoleScreenBufferInfo(out, &info);
    FILE* result = std::fopen(argv[2], "wb");
    if (result == nullptr) return 5;
    std::fprintf(result, "status %lu\nattribute %02X\ncursor %d %d\n", status,
                 info.wAttributes & 0xFF, info.dwCursorPosition.X - window.Left + 1,
                 info.dwCursorPosition.Y - window.Top + 1);
    if (lock != nullptr)
        std::fprintf(result,
                     "waiting text %s\nwaiting cell 20 12 %02X\nwaiting cell 32 12 %02X\n"
                     "waiting cell 30 6 %02X\n",
                     waiting.c_str(), waiting_name & 0xFF, waiting_words & 0xFF,
                     waiting_banner & 0xFF);
    // Cells by (column, row) in the window, as the tests name them.
    const int cells[][2] = {{1, 1}, {80, 11}, {80, 25}, {20, 5}, {35, 20}, {81, 1}, {1, 26}};
    for (const auto& c : cells) {
        if (c[0] > static_cast<int>(width) || c[1] > window.Bottom - window.Top + 1) continue;
        WORD cell = 0;
        DWORD read = 0;
        ReadConsoleOutputAttribute(out, &cell, 1,
                                   COORD{static_cast<SHORT>(window.Left + c[0] - 1),
                                         static_cast<SHORT>(window.Top + c[1] - 1)},
                                   &read);
        std::fprintf(result, "cell %d %d %02X\n", c[0], c[1], cell & 0xFF);
    }
    std::fclose(result);
    return 0;
}
