// Runs a program in this console after giving the console a colour of our
// choosing and writing three lines "earlier 1" to "earlier 3", then writes
// down what the console holds: the colour in force, the cursor, and the
// colours of some cells. The tests read that file,
// since the console itself reaches them only as Wine draws it.
//
//   console_probe <attribute, hex> <result file> [--hold <file>] <program> [arguments...]
//
// With --hold the probe keeps that file open meanwhile, as another program
// of the board would: reading and writing allowed to others, deleting not.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <windows.h>

namespace {

std::wstring widened(const char* text) {
    std::wstring out;
    while (*text != '\0') out += static_cast<wchar_t>(static_cast<unsigned char>(*text++));
    return out;
}

// Each word quoted; the tests pass no quotes or backslashes.
std::wstring command_line(int argc, char** argv, int first) {
    std::wstring line;
    for (int i = first; i < argc; ++i) {
        if (!line.empty()) line += L' ';
        line += L'"' + widened(argv[i]) + L'"';
    }
    return line;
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
