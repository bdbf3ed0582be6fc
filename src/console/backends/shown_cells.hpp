#pragma once
#include "console/screen/screen.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace quendix {

// What a terminal or console window shows in our cells, kept apart from the
// model so that each burst changes only what changed since the one before.
// The platform code turns its findings into bytes or console calls.
class shown_cells {
  public:
    // Whether the cells must first be painted blank in model.cleared_with():
    // at the first burst and after every clear. Afterwards they count as
    // painted so.
    bool take_clear(const screen& model);
    bool started() const { return shown_.has_value(); }

    // Whether the cell looks otherwise than the model's (the foreground of a
    // blank cannot be seen).
    bool differs(const screen& model, int column, int row) const {
        return !model.looks_as(*shown_, column, row);
    }
    // The first column from `from` to `last` where the cell differs, last + 1
    // where none does; from there, the end of the run of differing cells in
    // one attribute.
    int first_difference(const screen& model, int row, int from, int last) const {
        return model.first_unlike(*shown_, row, from, last);
    }
    int end_of_differing_run(const screen& model, int row, int from, int last) const {
        return model.end_of_unlike_run(*shown_, row, from, last);
    }
    // The columns of a row where a cell may differ, first > last when none:
    // those the model wrote since its last clear, which we painted too.
    screen::columns to_compare(const screen& model, int row) const { return model.touched(row); }
    // The same for a burst that draws the row: none where the model has not
    // written the row since the burst before, which drew all of it.
    screen::columns take_row(const screen& model, int row) {
        std::uint32_t& seen = writes_seen_[static_cast<std::size_t>(row - 1)];
        if (seen == model.writes_to(row)) return {1, 0};
        seen = model.writes_to(row);
        return model.touched(row);
    }

    // The smallest rectangle that holds every cell that differs.
    struct area {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool empty() const { return right == 0; }
    };
    area changed_area(const screen& model) const;

    // The device now shows these cells of a row, or every cell, as the
    // model has it.
    void mark(const screen& model, int row, int first, int last) {
        shown_->copy_cells(model, row, first, last);
    }
    void mark_all(const screen& model) { shown_ = model; }

    // Text that another writer put on the device at the model's cursor,
    // within the cursor's row; the model takes it too.
    void take_other_text(screen& model, std::string_view text);
    // A line feed that another writer put on the device: at the last row it
    // scrolled what the device shows, the new row blank in the current
    // colours or, where `scrolls_in_colour` is false, in the device's own.
    // The model moves on as for its own.
    void take_other_line_feed(screen& model, bool scrolls_in_colour = true);

  private:
    // None before the first burst.
    std::optional<screen> shown_;
    unsigned clears_seen_ = 0;
    // The model's write count of each row at the last burst. A clear since
    // then leaves a row not written again blank in both.
    std::array<std::uint32_t, screen_rows> writes_seen_{};
};

} // namespace quendix
