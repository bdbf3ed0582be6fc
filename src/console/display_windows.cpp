#include "console/display.hpp"

#include "console/cp437.hpp"
#include "console/handle_output.hpp"
#include "console/report_lines.hpp"
#include "console/shown_cells.hpp"
#include "console/text_backend.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

namespace quendix {

struct display::state {
    HANDLE out = INVALID_HANDLE_VALUE;
    HANDLE err = INVALID_HANDLE_VALUE;
    bool console = false;             // standard output is a console window of 80 x 24 or more
    bool report_among_output = false; // standard error is the same console
    int rows = screen_rows;
    COORD origin{}; // the window's top-left cell in the console's buffer
    WORD startup = 0x07;
    shown_cells shown;
    plain_text_order plain; // plain text, with the report in its place among the rows

    void update(const screen& model);
    void push_earlier_output();
    void place_cursor(int column, int row) const;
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
        const int size = static_cast<int>(utf8.size());
        std::wstring wide(static_cast<std::size_t>(size), L'\0');
        const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), size);
        DWORD put = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(n > 0 ? n : 0), &put, nullptr);
        return;
    }
    write_all(handle, utf8);
}

// The system's text for an error, on one line.
std::wstring error_text(int error_number) {
    if (error_number == 0) return L"Unknown error";
    wchar_t buffer[512];
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                       FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                   nullptr, static_cast<DWORD>(error_number), 0, buffer,
                                   sizeof buffer / sizeof buffer[0], nullptr);
    std::wstring text(buffer, n);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\r' || text.back() == L'\n'))
        text.pop_back();
    if (text.empty()) text = L"Unknown error " + std::to_wstring(error_number);
    return text;
}

std::string utf8_of(std::wstring_view wide) {
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
    return out;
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

// Bit 7 is blink to DOS but a bright background to the console, which
// cannot blink: dropped, so that black stays black.
WORD console_attribute(text_attr attr) {
    return attr.bits & 0x7F;
}

CHAR_INFO char_info(const cell& c) {
    CHAR_INFO info{};
    info.Char.UnicodeChar = static_cast<WCHAR>(cp437_glyph(c.ch));
    info.Attributes = console_attribute(c.attr);
    return info;
}

} // namespace

// The rows in use, from the window's top to the cursor's row, go up into the
// console's buffer as they would for any output: line feeds at the window's
// bottom row. The window follows the cursor down.
void display::state::push_earlier_output() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out, &info)) return;
    const int height = info.srWindow.Bottom - info.srWindow.Top + 1;
    int used = info.dwCursorPosition.Y - info.srWindow.Top + (info.dwCursorPosition.X > 0 ? 1 : 0);
    used = std::clamp(used, 0, height);
    if (used > 0) {
        SetConsoleTextAttribute(out, startup);
        SetConsoleCursorPosition(out, COORD{info.srWindow.Left, info.srWindow.Bottom});
        const std::wstring line_feeds(static_cast<std::size_t>(used), L'\n');
        DWORD put = 0;
        WriteConsoleW(out, line_feeds.data(), static_cast<DWORD>(used), &put, nullptr);
        if (!GetConsoleScreenBufferInfo(out, &info)) return;
    }
    origin = COORD{info.srWindow.Left, info.srWindow.Top};
}

// Every changed cell goes out in one call: the rectangle that holds them all.
void display::state::update(const screen& model) {
    const bool first = !shown.started();
    if (shown.take_clear(model)) {
        if (first) push_earlier_output();
        CONSOLE_SCREEN_BUFFER_INFO info{};
        DWORD done = 0;
        if (first && GetConsoleScreenBufferInfo(out, &info)) {
            // The whole window in the colours of the start; our cells follow.
            const SHORT width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
            for (SHORT row = info.srWindow.Top; row <= info.srWindow.Bottom; ++row) {
                const COORD at{info.srWindow.Left, row};
                FillConsoleOutputCharacterW(out, L' ', static_cast<DWORD>(width), at, &done);
                FillConsoleOutputAttribute(out, startup, static_cast<DWORD>(width), at, &done);
            }
        }
        for (int row = 1; row <= model.rows(); ++row) {
            const COORD at{origin.X, static_cast<SHORT>(origin.Y + row - 1)};
            FillConsoleOutputCharacterW(out, L' ', screen_columns, at, &done);
            FillConsoleOutputAttribute(out, console_attribute(model.cleared_with()), screen_columns,
                                       at, &done);
        }
    }
    const shown_cells::area a = shown.changed_area(model);
    if (!a.empty()) {
        std::vector<CHAR_INFO> cells;
        for (int row = a.top; row <= a.bottom; ++row)
            for (int column = a.left; column <= a.right; ++column)
                cells.push_back(char_info(model.at(column, row)));
        SMALL_RECT area{static_cast<SHORT>(origin.X + a.left - 1),
                        static_cast<SHORT>(origin.Y + a.top - 1),
                        static_cast<SHORT>(origin.X + a.right - 1),
                        static_cast<SHORT>(origin.Y + a.bottom - 1)};
        WriteConsoleOutputW(out, cells.data(),
                            COORD{static_cast<SHORT>(a.right - a.left + 1),
                                  static_cast<SHORT>(a.bottom - a.top + 1)},
                            COORD{0, 0}, &area);
    }
    shown.mark_all(model);
    place_cursor(model.cursor_column(), model.cursor_row());
    SetConsoleTextAttribute(out, console_attribute(model.attribute()));
}

void display::state::place_cursor(int column, int row) const {
    SetConsoleCursorPosition(out, COORD{static_cast<SHORT>(origin.X + column - 1),
                                        static_cast<SHORT>(origin.Y + row - 1)});
}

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
        if (columns >= screen_columns && rows >= screen_rows - 1) {
            s->console = true;
            s->rows = rows < screen_rows ? rows : screen_rows;
            s->origin = COORD{info.srWindow.Left, info.srWindow.Top};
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
        }
    }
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
    const std::wstring report = L"Program Return: " + error_text(error_number);
    if (!state_->report_among_output) {
        write_text(state_->err, utf8_of(report + L"\n"));
        return;
    }
    // What the screen shows of it: one code page 437 byte for each character.
    std::string shown_as;
    for (const wchar_t c : report) shown_as += static_cast<char>(cp437_byte_for(c));
    if (state_->console) {
        DWORD put = 0;
        // A row at a time, each ending before column 80 so that the console
        // neither wraps it nor scrolls, each placed by our own move.
        const auto lines = report_lines(
            shown_as, static_cast<std::size_t>(screen_columns - model.cursor_column()));
        std::size_t from = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool last = i + 1 == lines.size();
            state_->update(model);
            std::wstring piece = report.substr(from, lines[i].size());
            from += lines[i].size();
            if (last) piece += L'\n';
            WriteConsoleW(state_->err, piece.data(), static_cast<DWORD>(piece.size()), &put,
                          nullptr);
            model.write(lines[i]);
            model.write("\n");
            // The console's cursor is placed again before our next output.
            state_->shown.mark_all(model);
        }
        return;
    }
    // Plain text in a small console: the lines above the report first, then
    // the report where its row is, from the cursor's column.
    write_text(state_->out, state_->plain.up_to_cursor(model));
    write_text(state_->err, utf8_of(report + L"\n"));
    state_->plain.take_other_text(model, shown_as);
}

void display::finish(const screen& model) {
    if (!state_->console) {
        write_text(state_->out, state_->plain.rest(model));
        return;
    }
    state_->update(model);
    // The prompt comes below everything drawn, and from its row down the
    // window is in the colours of the start.
    SetConsoleTextAttribute(state_->out, state_->startup);
    const int row = std::max(model.last_used_row() + 1, model.cursor_row());
    state_->place_cursor(1, std::min(row, state_->rows));
    if (row > state_->rows) {
        DWORD put = 0;
        WriteConsoleW(state_->out, L"\n", 1, &put, nullptr);
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(state_->out, &info)) {
        const SHORT width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
        DWORD done = 0;
        for (SHORT y = info.dwCursorPosition.Y; y <= info.srWindow.Bottom; ++y)
            FillConsoleOutputAttribute(state_->out, state_->startup, static_cast<DWORD>(width),
                                       COORD{info.srWindow.Left, y}, &done);
    }
}

} // namespace quendix
