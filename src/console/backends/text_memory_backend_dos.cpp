#include "console/backends/text_memory_backend.hpp"

#include "dos_runtime/dos_calls.hpp"

#include <algorithm>

namespace quendix {

std::string text_memory_backend::catch_up(const screen& model) {
    std::uint16_t at = offset_;
    for (int row = 1; row <= model.rows(); ++row)
        for (int column = 1; column <= screen_columns; ++column, at += 2) {
            const cell c = model.at(column, row);
            dos::poke16(segment_, at, static_cast<std::uint16_t>(c.attr.bits << 8 | c.ch));
        }
    place_cursor(model.cursor_column(), model.cursor_row());
    return {};
}

void text_memory_backend::take_other_text(screen& model, std::string_view text, bool) {
    model.write(text);
    model.write("\n");
}

std::string text_memory_backend::finish(const screen& model) {
    catch_up(model);
    int row = std::max(model.last_used_row() + 1, model.cursor_row());
    if (row > model.rows()) {
        // The screen scrolls up a row for the prompt, as DOS would scroll it.
        dos::registers r;
        r.ax = 0x0601;
        r.bx = static_cast<std::uint16_t>(startup_ << 8);
        r.cx = 0;
        r.dx = static_cast<std::uint16_t>((model.rows() - 1) << 8 | (screen_columns - 1));
        dos::int10(r);
        row = model.rows();
    }
    std::uint16_t at = static_cast<std::uint16_t>(offset_ + (row - 1) * screen_columns * 2);
    for (int r = row; r <= model.rows(); ++r)
        for (int column = 1; column <= screen_columns; ++column, at += 2) {
            const std::uint16_t word = dos::peek16(segment_, at);
            dos::poke16(segment_, at, static_cast<std::uint16_t>(startup_ << 8 | (word & 0xFF)));
        }
    place_cursor(1, row);
    return {};
}

std::size_t text_memory_backend::room_for_other_text(const screen& model) const {
    return static_cast<std::size_t>(screen_columns - model.cursor_column());
}

void text_memory_backend::place_cursor(int column, int row) const {
    dos::registers r;
    r.ax = 0x0200;
    r.bx = static_cast<std::uint16_t>(page_ << 8);
    r.dx = static_cast<std::uint16_t>((row - 1) << 8 | (column - 1));
    dos::int10(r);
}

} // namespace quendix
