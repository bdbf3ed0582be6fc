#include "console/backends/console_window_backend.hpp"

#include "console/screen/cp437.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace quendix {
namespace {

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
void console_window_backend::push_earlier_output() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out_, &info)) return;
    const int height = info.srWindow.Bottom - info.srWindow.Top + 1;
    int used = info.dwCursorPosition.Y - info.srWindow.Top + (info.dwCursorPosition.X > 0 ? 1 : 0);
    used = std::clamp(used, 0, height);
    if (used > 0) {
        SetConsoleTextAttribute(out_, startup_);
        SetConsoleCursorPosition(out_, COORD{info.srWindow.Left, info.srWindow.Bottom});
        const std::wstring line_feeds(static_cast<std::size_t>(used), L'\n');
        DWORD put = 0;
        WriteConsoleW(out_, line_feeds.data(), static_cast<DWORD>(used), &put, nullptr);
        if (!GetConsoleScreenBufferInfo(out_, &info)) return;
    }
    origin_ = COORD{info.srWindow.Left, info.srWindow.Top};
}

// Every changed cell goes out in one call: the rectangle that holds them all.
std::string console_window_backend::catch_up(const screen& model) {
    const bool first = !shown_.started();
    if (shown_.take_clear(model)) {
        if (first) push_earlier_output();
        CONSOLE_SCREEN_BUFFER_INFO info{};
        DWORD done = 0;
        if (first && GetConsoleScreenBufferInfo(out_, &info)) {
            // The whole window in the colours of the start; our cells follow.
            const SHORT width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
            for (SHORT row = info.srWindow.Top; row <= info.srWindow.Bottom; ++row) {
                const COORD at{info.srWindow.Left, row};
                FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(width), at, &done);
                FillConsoleOutputAttribute(out_, startup_, static_cast<DWORD>(width), at, &done);
            }
        }
        for (int row = 1; row <= model.rows(); ++row) {
            const COORD at{origin_.X, static_cast<SHORT>(origin_.Y + row - 1)};
            FillConsoleOutputCharacterW(out_, L' ', screen_columns, at, &done);
            FillConsoleOutputAttribute(out_, console_attribute(model.cleared_with()),
                                       screen_columns, at, &done);
        }
    }
    const shown_cells::area a = shown_.changed_area(model);
    if (!a.empty()) {
        std::vector<CHAR_INFO> cells;
        for (int row = a.top; row <= a.bottom; ++row)
            for (int column = a.left; column <= a.right; ++column)
                cells.push_back(char_info(model.at(column, row)));
        SMALL_RECT area{static_cast<SHORT>(origin_.X + a.left - 1),
                        static_cast<SHORT>(origin_.Y + a.top - 1),
                        static_cast<SHORT>(origin_.X + a.right - 1),
                        static_cast<SHORT>(origin_.Y + a.bottom - 1)};
        WriteConsoleOutputW(out_, cells.data(),
                            COORD{static_cast<SHORT>(a.right - a.left + 1),
                                  static_cast<SHORT>(a.bottom - a.top + 1)},
                            COORD{0, 0}, &area);
    }
    shown_.mark_all(model);
    place_cursor(model.cursor_column(), model.cursor_row());
    SetConsoleTextAttribute(out_, console_attribute(model.attribute()));
    return {};
}

std::string console_window_backend::show_so_far(const screen& model) {
    catch_up(model);
    SetConsoleTextAttribute(out_, startup_);
    return {};
}

void console_window_backend::take_other_text(screen& model, std::string_view text, bool) {
    model.write(text);
    model.write("\n");
    shown_.mark_all(model);
}

std::string console_window_backend::finish(const screen& model) {
    catch_up(model);
    SetConsoleTextAttribute(out_, startup_);
    const int row = std::max(model.last_used_row() + 1, model.cursor_row());
    place_cursor(1, std::min(row, model.rows()));
    if (row > model.rows()) {
        DWORD put = 0;
        WriteConsoleW(out_, L"\n", 1, &put, nullptr);
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(out_, &info)) {
        const SHORT width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
        DWORD done = 0;
        for (SHORT y = info.dwCursorPosition.Y; y <= info.srWindow.Bottom; ++y)
            FillConsoleOutputAttribute(out_, startup_, static_cast<DWORD>(width),
                                       COORD{info.srWindow.Left, y}, &done);
    }
    return {};
}

std::size_t console_window_backend::room_for_other_text(const screen& model) const {
    return static_cast<std::size_t>(screen_columns - model.cursor_column());
}

void console_window_backend::place_cursor(int column, int row) const {
    SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(origin_.X + column - 1),
                                         static_cast<SHORT>(origin_.Y + row - 1)});
}

} // namespace quendix
