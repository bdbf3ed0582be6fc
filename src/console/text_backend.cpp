#include "console/text_backend.hpp"

#include "console/cp437.hpp"

namespace quendix {
namespace {

// Printable ASCII is its own UTF-8: whole runs of it are copied at once.
bool is_plain_ascii(char c) {
    return c >= 0x20 && c < 0x7F;
}

} // namespace

void append_rows_as_text(std::string& out, const screen& model, int first, int last) {
    for (int row = first; row <= last; ++row) {
        std::string_view chars = model.row_chars(row);
        while (!chars.empty() && is_blank(static_cast<std::uint8_t>(chars.back())))
            chars.remove_suffix(1);
        std::size_t at = 0;
        while (at < chars.size()) {
            std::size_t end = at;
            while (end < chars.size() && is_plain_ascii(chars[end])) ++end;
            out.append(chars.data() + at, end - at);
            if (end == chars.size()) break;
            append_cp437_utf8(out, static_cast<std::uint8_t>(chars[end]));
            at = end + 1;
        }
        out += '\n';
    }
}

std::string screen_as_text(const screen& model) {
    std::string out;
    const int first = model.first_used_row();
    if (first == 0) return out;
    // Every row at most 80 glyphs of three bytes and its line feed.
    out.reserve(static_cast<std::size_t>(model.last_used_row() - first + 1) * 241u);
    append_rows_as_text(out, model, first, model.last_used_row());
    return out;
}

} // namespace quendix
