#include "console/display.hpp"

#include "console/cp437.hpp"
#include "console/text_backend.hpp"

#include <algorithm>
#include <string>
#include <vector>
#include <windows.h>

namespace quendix {

struct display::state {
    HANDLE out = INVALID_HANDLE_VALUE;
    HANDLE err = INVALID_HANDLE_VALUE;
    bool console = false; // standard output is a console window of 80 x 25 or more
    bool report_on_screen = false;
    COORD origin{}; // the window's top-left cell in the console's buffer
    int buffer_columns = 0; // where the console wraps text written to it
    WORD startup = 0x07;
    screen shown;             // what the console shows in our 80 x 25 cells
    bool shown_known = false; // false until the first burst paints every cell
    unsigned clears_seen = 0;

    void update(const screen& model);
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
    while (!utf8.empty()) {
        DWORD put = 0;
        if (!WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &put, nullptr) ||
            put == 0)
            return;
        utf8.remove_prefix(put);
    }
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

// Every changed cell goes out in one call: the rectangle that holds them all.
void display::state::update(const screen& model) {
    if (model.clear_count() != clears_seen) {
        // The whole window is cleared, as on a terminal; our cells follow.
        clears_seen = model.clear_count();
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (GetConsoleScreenBufferInfo(out, &info)) {
            const SHORT width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
            DWORD done = 0;
            for (SHORT row = info.srWindow.Top; row <= info.srWindow.Bottom; ++row) {
                const COORD at{info.srWindow.Left, row};
                FillConsoleOutputCharacterW(out, L' ', static_cast<DWORD>(width), at, &done);
                FillConsoleOutputAttribute(out, startup, static_cast<DWORD>(width), at, &done);
            }
        }
        shown_known = false;
    }
    int top = screen_rows + 1, bottom = 0, left = screen_columns + 1, right = 0;
    for (int row = 1; row <= screen_rows; ++row)
        for (int column = 1; column <= screen_columns; ++column) {
            if (shown_known && shown.at(column, row) == model.at(column, row)) continue;
            top = std::min(top, row);
            bottom = std::max(bottom, row);
            left = std::min(left, column);
            right = std::max(right, column);
        }
    if (bottom != 0) {
        std::vector<CHAR_INFO> cells;
        for (int row = top; row <= bottom; ++row)
            for (int column = left; column <= right; ++column)
                cells.push_back(char_info(model.at(column, row)));
        SMALL_RECT area{
            static_cast<SHORT>(origin.X + left - 1), static_cast<SHORT>(origin.Y + top - 1),
            static_cast<SHORT>(origin.X + right - 1), static_cast<SHORT>(origin.Y + bottom - 1)};
        WriteConsoleOutputW(
            out, cells.data(),
            COORD{static_cast<SHORT>(right - left + 1), static_cast<SHORT>(bottom - top + 1)},
            COORD{0, 0}, &area);
    }
    shown = model;
    shown_known = true;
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
        if (columns >= screen_columns && rows >= screen_rows) {
            s->console = true;
            s->report_on_screen = is_console(s->err);
            s->origin = COORD{info.srWindow.Left, info.srWindow.Top};
            s->buffer_columns = info.dwSize.X;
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
    return display(std::move(s));
}

text_attr display::startup_attribute() const {
    return text_attr{static_cast<std::uint8_t>(state_->startup & 0xFF)};
}

void display::report_system_error(screen& model, int error_number) {
    const std::wstring report = L"Program Return: " + error_text(error_number) + L"\n";
    if (!state_->report_on_screen) {
        write_text(state_->err, utf8_of(report));
        return;
    }
    state_->update(model);
    DWORD put = 0;
    WriteConsoleW(state_->err, report.data(), static_cast<DWORD>(report.size()), &put, nullptr);
    // The console wrote the report in its own way; the model takes what it
    // now shows, and the console's cursor.
    std::string shown_as;
    for (const wchar_t c : report) {
        if (c == L'\n')
            shown_as += "\r\n";
        else
            shown_as += static_cast<char>(cp437_byte_for(static_cast<char32_t>(c)));
    }
    model.write_as_terminal(shown_as, state_->buffer_columns);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(state_->out, &info))
        model.move_cursor(info.dwCursorPosition.X - state_->origin.X + 1,
                          info.dwCursorPosition.Y - state_->origin.Y + 1);
    state_->shown = model;
}

void display::finish(const screen& model) {
    if (!state_->console) {
        write_text(state_->out, screen_as_text(model));
        return;
    }
    state_->update(model);
    // The prompt comes below everything drawn, in the colours of the start.
    SetConsoleTextAttribute(state_->out, state_->startup);
    const int row = std::max(model.last_used_row() + 1, model.cursor_row());
    state_->place_cursor(1, std::min(row, screen_rows));
    if (row > screen_rows) {
        DWORD put = 0;
        WriteConsoleW(state_->out, L"\n", 1, &put, nullptr);
    }
}

} // namespace quendix
