/*
 * Feeds a program's output to a libvterm terminal and reads back what it would show. Cells, cursor
 * position and pen are asked of libvterm at the moment of the call, while cursor visibility,
 * title, bells and scrolled-off rows are reported by callbacks during feed() and gathered in
 * events_. Colours from either cells or pen pass through classify().
 */
#include "terminal/vterm_screen.hpp"

#include "support/utf8.hpp"

#include <stdexcept>
#include <vterm.h>

namespace quendix::testing {
namespace {

shown_colour classify(const VTermColor& c, bool background) {
    // The default flags come first: libvterm keeps an RGB value behind them.
    if (background ? VTERM_COLOR_IS_DEFAULT_BG(&c) : VTERM_COLOR_IS_DEFAULT_FG(&c))
        return {shown_colour::terminal_default, 0};
    if (VTERM_COLOR_IS_INDEXED(&c)) return {shown_colour::indexed, c.indexed.idx};
    // Packed with red on top: red 1, green 2, blue 3 gives 65536 + 512 + 3 = 66051, which
    // describe() prints in decimal as rgb#66051.
    return {shown_colour::rgb, (c.rgb.red << 16) | (c.rgb.green << 8) | c.rgb.blue};
}

int on_termprop(VTermProp prop, VTermValue* value, void* user) {
    auto& seen = *static_cast<vterm_screen::events*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) seen.cursor_visible = value->boolean != 0;
    if (prop == VTERM_PROP_TITLE) seen.title = value->string ? value->string : "";
    return 1;
}

int on_bell(void* user) {
    ++static_cast<vterm_screen::events*>(user)->bells;
    return 1;
}

int on_pushline(int cols, const VTermScreenCell* cells, void* user) {
    std::string row;
    for (int i = 0; i < cols; ++i)
        append_utf8(row, cells[i].chars[0] == 0 ? U' ' : static_cast<char32_t>(cells[i].chars[0]));
    while (!row.empty() && row.back() == ' ') row.pop_back();
    // A row of nothing but blanks is kept as an empty string, so the number of rows stays true.
    static_cast<vterm_screen::events*>(user)->scrollback.push_back(row);
    return 1;
}

// Filled by position, so the order is libvterm's: settermprop is fourth, bell fifth, sb_pushline
// seventh. libvterm keeps the pointer, so the table must outlive the terminals.
const VTermScreenCallbacks callbacks = {
    nullptr, nullptr, nullptr, on_termprop, on_bell, nullptr, on_pushline, nullptr,
};

} // namespace

std::string describe(const shown_colour& colour) {
    switch (colour.kind) {
    case shown_colour::terminal_default:
        return "default";
    case shown_colour::indexed:
        return std::to_string(colour.index);
    case shown_colour::rgb:
        break;
    }
    return "rgb#" + std::to_string(colour.index);
}

shown_colour dos_colour_on_terminal(int dos) {
    constexpr int ansi_of_dos[] = {0, 4, 2, 6, 1, 5, 3, 7};
    // The low three bits pick the entry, the upper half adds 8: for 14, 14 & 7 = 6 gives 3, and 3
    // + 8 = 11.
    return {shown_colour::indexed, ansi_of_dos[dos & 7] + (dos >= 8 ? 8 : 0)};
}

vterm_screen::vterm_screen(int columns, int rows)
    : columns_(columns), rows_(rows), vt_(vterm_new(rows, columns)) {
    if (!vt_) throw std::runtime_error("vterm_new failed");
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    state_ = vterm_obtain_state(vt_);
    // libvterm writes through this address while vt_ lives, so the object must not move. The
    // callbacks are set before the reset, which already reports properties to them.
    vterm_screen_set_callbacks(screen_, &callbacks, &events_);
    vterm_screen_reset(screen_, 1);
}

vterm_screen::~vterm_screen() {
    vterm_free(vt_);
}

void vterm_screen::feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
}

shown_cell vterm_screen::at(int column, int row) const {
    VTermScreenCell c{};
    // VTermPos takes the row first: column 80, row 25 becomes {24, 79}.
    VTermPos pos{row - 1, column - 1};
    vterm_screen_get_cell(screen_, pos, &c);
    shown_cell out;
    out.ch = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
    out.fg = classify(c.fg, false);
    out.bg = classify(c.bg, true);
    out.blink = c.attrs.blink != 0;
    return out;
}

std::string vterm_screen::row_text(int row) const {
    std::string out;
    for (int column = 1; column <= columns_; ++column) append_utf8(out, at(column, row).ch);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

int vterm_screen::cursor_column() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(state_, &pos);
    return pos.col + 1;
}

int vterm_screen::cursor_row() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(state_, &pos);
    return pos.row + 1;
}

shown_colour vterm_screen::pen_foreground() const {
    VTermValue v{};
    // Asked of the state, not of a cell: a colour change shows here before a character is written
    // with it.
    vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &v);
    return classify(v.color, false);
}

shown_colour vterm_screen::pen_background() const {
    VTermValue v{};
    vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &v);
    return classify(v.color, true);
}

bool vterm_screen::pen_blink() const {
    VTermValue v{};
    vterm_state_get_penattr(state_, VTERM_ATTR_BLINK, &v);
    return v.boolean != 0;
}

} // namespace quendix::testing
