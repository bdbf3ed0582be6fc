#include "console/backends/plain_text_backend.hpp"

namespace quendix {

void append_rows_as_text(std::string& out, const screen& model, int first, int last,
                         const glyph_encoder& glyphs) {
    for (int row = first; row <= last; ++row) {
        const std::string_view chars =
            model.row_chars(row).substr(0, static_cast<std::size_t>(model.row_length(row)));
        // Room for the widest row; the row goes out in one append.
        char line[screen_columns * 3 + 4];
        char* end = glyphs.put(chars, line);
        *end++ = '\n';
        out.append(line, static_cast<std::size_t>(end - line));
    }
}

std::string screen_as_text(const screen& model, const glyph_encoder& glyphs) {
    std::string out;
    const int first = model.first_used_row();
    if (first == 0) return out;
    const int last = model.last_used_row();
    // Room for rows of single bytes, which most glyphs are: a longer text
    // grows once. Room for the longest would spread a short text over
    // more pages of memory.
    out.reserve(static_cast<std::size_t>(last - first + 1) * (screen_columns + 1));
    append_rows_as_text(out, model, first, last, glyphs);
    return out;
}

std::string plain_text_backend::catch_up(const screen& model) {
    std::string text;
    const int first = rows_out_ != 0 ? rows_out_ + 1 : model.first_used_row();
    if (first != 0) append_rows_as_text(text, model, first, model.cursor_row() - 1, glyphs_);
    text.append(static_cast<std::size_t>(model.cursor_column() - 1), ' ');
    return text;
}

// The model goes on at the next row even without the line feed, as the
// terminal's does.
void plain_text_backend::take_other_text(screen& model, std::string_view text, bool) {
    model.write(text);
    rows_out_ = model.cursor_row();
    model.write("\n");
}

std::string plain_text_backend::finish(const screen& model) {
    if (rows_out_ == 0) return screen_as_text(model, glyphs_);
    std::string text;
    append_rows_as_text(text, model, rows_out_ + 1, model.last_used_row(), glyphs_);
    return text;
}

std::size_t plain_text_backend::room_for_other_text(const screen&) const {
    return std::string_view::npos;
}

} // namespace quendix
