#pragma once
#include "console/screen.hpp"

#include <string>
#include <string_view>

namespace quendix {

// The screen as UTF-8 text lines, for output that is not a terminal: the
// rows from the first to the last that hold a non-blank character, each
// without its trailing blanks.
std::string screen_as_text(const screen& model);

// Rows `first` to `last` the same way, blank rows included; none when
// `last` is before `first`.
void append_rows_as_text(std::string& out, const screen& model, int first, int last);

// Plain text that other output (standard error on the same terminal) joins
// at the cursor: the rows above it go out first, the others at the end, so
// that the other text stands in its place among them.
class plain_text_order {
  public:
    // The rows not yet out above the cursor's row, then blanks up to the
    // cursor's column: what must precede text written at the cursor.
    std::string up_to_cursor(const screen& model) const;
    // Text that went out at the cursor by the other way, and its line feed:
    // the model takes both, and the text's row counts as out.
    void take_other_text(screen& model, std::string_view text);
    // Every row not yet out: the whole screen when nothing went out before.
    std::string rest(const screen& model) const;

  private:
    int rows_out_ = 0; // the rows up to this one are out
};

} // namespace quendix
