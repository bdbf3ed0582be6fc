#include "console/text_backend.hpp"

#include "console/cp437.hpp"

namespace quendix {

std::string screen_as_text(const screen& model) {
    std::string out;
    const int first = model.first_used_row();
    if (first == 0) return out;
    const int last = model.last_used_row();
    for (int row = first; row <= last; ++row) {
        int end = screen_columns;
        while (end >= 1 && is_blank(model.at(end, row).ch)) --end;
        for (int column = 1; column <= end; ++column)
            append_cp437_utf8(out, model.at(column, row).ch);
        out += '\n';
    }
    return out;
}

} // namespace quendix
