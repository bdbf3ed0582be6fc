#include "console/platform/display.hpp"

#include "console/backends/console_window_backend.hpp"
#include "console/backends/plain_text_backend.hpp"
#include "console/screen/cp437.hpp"
#include "console/system_report.hpp"
#include "io/error_text.hpp"
#include "io/utf16.hpp"
#include "io/write_all.hpp"

#include <cstring>
#include <string>
#include <windows.h>

namespace quendix {

struct display::state {
    HANDLE out = INVALID_HANDLE_VALUE;
    HANDLE err = INVALID_HANDLE_VALUE;
    // The console window's calls where standard output is a console window
    // of 80 x 23 or more (no screen draws below row 20, the prompt comes to
    // row 22 at most), plain text otherwise.
    std::unique_ptr<backend> output;
    bool window = false;              // the output is the console window's calls
    bool report_among_output = false; // standard error is the same console
    int rows = screen_rows;
    WORD startup = 0x07;
};

namespace {

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

// The console takes UTF-16; pipes and files get the same UTF-8 bytes as on
// other systems.
void write_text(HANDLE handle, std::string_view utf8) {
    if (utf8.empty()) return;
    if (is_console(handle)) {
        const std::wstring wide = wide_of(utf8);
        DWORD put = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &put, nullptr);
        return;
    }
    write_all(reinterpret_cast<file_handle>(handle), utf8);
}

// Where standard output and standard error go to one file or one pipe, as
// after "> log 2>&1" or "2>&1 |": a disk file by its identity (volume and
// file number), a pipe as one object. Handles opened for writing only may not
// read the attributes that GetFileInformationByHandle needs; the file number
// alone needs no right.
using compare_handles = BOOL(WINAPI*)(HANDLE, HANDLE);

bool file_ids(HANDLE handle, FILE_ID_INFO& id) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle, &info)) {
        id = FILE_ID_INFO{};
        id.VolumeSerialNumber = info.dwVolumeSerialNumber;
        const DWORD index[2] = {info.nFileIndexLow, info.nFileIndexHigh};
        static_assert(sizeof index <= sizeof id.FileId.Identifier);
        std::memcpy(id.FileId.Identifier, index, sizeof index);
    } else if (!GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
        return false;
    }
    // A file system that numbers no files gives nothing to compare.
    const FILE_ID_128 none{};
    return std::memcmp(id.FileId.Identifier, none.Identifier, sizeof none.Identifier) != 0;
}

bool same_file_or_pipe(HANDLE a, HANDLE b) {
    if (a == INVALID_HANDLE_VALUE || a == nullptr || b == INVALID_HANDLE_VALUE || b == nullptr)
        return false;
    if (a == b) return true;
    const DWORD type = GetFileType(a);
    if (type != GetFileType(b) || (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE)) return false;
    FILE_ID_INFO id_a{};
    FILE_ID_INFO id_b{};
    if (file_ids(a, id_a) && file_ids(b, id_b))
        return id_a.VolumeSerialNumber == id_b.VolumeSerialNumber &&
               std::memcmp(id_a.FileId.Identifier, id_b.FileId.Identifier,
                           sizeof id_a.FileId.Identifier) == 0;
    if (type != FILE_TYPE_PIPE) return false;
    // Pipes have no file numbers on Windows itself: handles of one pipe end
    // are handles of one object (Windows 10 and later can tell).
    const HMODULE kernel = GetModuleHandleW(L"kernelbase.dll");
    const auto compare = kernel == nullptr
                             ? nullptr
                             : reinterpret_cast<compare_handles>(reinterpret_cast<void*>(
                                   GetProcAddress(kernel, "CompareObjectHandles")));
    return compare != nullptr && compare(a, b);
}

// Ctrl-C, Ctrl-Break or a closed window end the run at once, on a thread of
// their own: the colours of the start go back first, once the call drawing
// (if any) is done. Nothing is drawn after it.
CRITICAL_SECTION drawing;
HANDLE restore_on = INVALID_HANDLE_VALUE;
WORD restore_to = 0x07;

BOOL WINAPI restore_colours(DWORD) {
    EnterCriticalSection(&drawing);
    SetConsoleTextAttribute(restore_on, restore_to);
    // Kept: the default handler ends the process with the section held.
    return FALSE;
}

void restore_colours_on_break(HANDLE out, WORD startup) {
    InitializeCriticalSection(&drawing);
    restore_on = out;
    restore_to = startup;
    SetConsoleCtrlHandler(restore_colours, TRUE);
}

// Draws under the section, so that a break waits for the call to end.
class drawing_guard {
  public:
    drawing_guard() {
        if (restore_on != INVALID_HANDLE_VALUE) EnterCriticalSection(&drawing);
    }
    ~drawing_guard() {
        if (restore_on != INVALID_HANDLE_VALUE) LeaveCriticalSection(&drawing);
    }
    drawing_guard(const drawing_guard&) = delete;
    drawing_guard& operator=(const drawing_guard&) = delete;
};

} // namespace

display::display(std::unique_ptr<state> s) : state_(std::move(s)) {}
display::display(display&&) noexcept = default;
display& display::operator=(display&&) noexcept = default;
display::~display() = default;

display display::for_standard_output() {
    auto s = std::make_unique<state>();
    s->out = GetStdHandle(STD_OUTPUT_HANDLE);
    s->err = GetStdHandle(STD_ERROR_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (is_console(s->out) && GetConsoleScreenBufferInfo(s->out, &info)) {
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
        if (columns >= screen_columns && rows >= screen_rows - 2) {
            s->rows = rows < screen_rows ? rows : screen_rows;
            // The console, unlike a terminal, tells the colours of the cell
            // under its cursor: those are the colours the program starts in.
            WORD under_cursor = info.wAttributes;
            DWORD read = 0;
            if (ReadConsoleOutputAttribute(s->out, &under_cursor, 1, info.dwCursorPosition,
                                           &read) &&
                read == 1)
                s->startup = under_cursor;
            else
                s->startup = info.wAttributes;
            s->output = std::make_unique<console_window_backend>(
                s->out, COORD{info.srWindow.Left, info.srWindow.Top}, s->startup);
            s->window = true;
            restore_colours_on_break(s->out, s->startup);
        }
    }
    if (!s->output) s->output = std::make_unique<plain_text_backend>();
    // The console is one screen whichever handle writes to it; a file or a
    // pipe is one stream of lines.
    s->report_among_output =
        (is_console(s->out) && is_console(s->err)) || same_file_or_pipe(s->out, s->err);
    return display(std::move(s));
}

int display::rows() const {
    return state_->rows;
}

text_attr display::startup_attribute() const {
    return text_attr{static_cast<std::uint8_t>(state_->startup & 0xFF)};
}

void display::report_system_error(screen& model, int error_number) {
    const std::wstring report = wide_of("Program Return: " + error_text(error_number));
    if (!state_->report_among_output) {
        write_text(state_->err, utf8_of(report + L"\n"));
        return;
    }
    // What the screen shows of it: one code page 437 byte for each character.
    std::string shown_as;
    for (const wchar_t c : report) shown_as += static_cast<char>(cp437_byte_for(c));
    backend& output = *state_->output;
    place_report_among_rows(output, model, shown_as,
                            [&](std::string_view line, std::size_t offset, bool last) {
                                const drawing_guard guard;
                                write_text(state_->out, output.catch_up(model));
                                std::wstring text = report.substr(offset, line.size());
                                if (last) text += L'\n';
                                write_text(state_->err, utf8_of(text));
                                // The console keeps the colours of the start between our calls.
                                if (state_->window)
                                    SetConsoleTextAttribute(state_->out, state_->startup);
                            });
}

void display::show_so_far(const screen& model) {
    const drawing_guard guard;
    write_text(state_->out, state_->output->show_so_far(model));
}

void display::finish(const screen& model) {
    const drawing_guard guard;
    write_text(state_->out, state_->output->finish(model));
}

} // namespace quendix
