/*
 * Keeps a second screen, shown_, in step with the device, so that a burst can be limited to the
 * cells that differ. take_clear comes first, as it creates the screen that the comparisons read.
 * Another writer's text goes into both screens and so does not count as a difference.
 */
#include "console/backends/shown_cells.hpp"

#include <algorithm>

namespace quendix {

bool shown_cells::take_clear(const screen& model) {
    if (shown_ && model.clear_count() == clears_seen_) return false;
    clears_seen_ = model.clear_count();
    shown_.emplace(model.cleared_with(), model.rows());
    writes_seen_.fill(0);
    return true;
}

shown_cells::area shown_cells::changed_area(const screen& model) const {
    // Starts inside out, so the first differing cell sets all four edges; right still 0 means none
    // was found.
    area a{screen_columns + 1, model.rows() + 1, 0, 0};
    for (int row = 1; row <= model.rows(); ++row) {
        const screen::columns span = to_compare(model, row);
        for (int column = span.first; column <= span.last; ++column) {
            if (!differs(model, column, row)) continue;
            a.left = std::min(a.left, column);
            a.top = std::min(a.top, row);
            a.right = std::max(a.right, column);
            a.bottom = std::max(a.bottom, row);
        }
    }
    return a.empty() ? area{} : a;
}

void shown_cells::take_other_text(screen& model, std::string_view text) {
    const int column = model.cursor_column();
    const int row = model.cursor_row();
    model.write(text);
    // Clipped at the row's end: five characters from column 78 mark columns 78 to 80.
    const int end = std::min(column + static_cast<int>(text.size()), screen_columns + 1);
    if (!shown_) return;
    for (int c = column; c < end; ++c) shown_->set(c, row, model.at(c, row));
}

void shown_cells::take_other_line_feed(screen& model, bool scrolls_in_colour) {
    // Tested before the model moves on: only a line feed on the last row shifts the shown cells.
    if (shown_ && model.cursor_row() == model.rows()) {
        shown_->set_attribute(scrolls_in_colour ? model.attribute() : terminal_default_attr);
        shown_->move_cursor(1, model.rows());
        shown_->write("\n");
    }
    model.write("\n");
}

} // namespace quendix
