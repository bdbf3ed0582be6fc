#pragma once
#include "console/screen.hpp"

#include <string>

namespace quendix {

// The screen as UTF-8 text lines, for output that is not a terminal: the
// rows from the first to the last that hold a non-blank character, each
// without its trailing blanks.
std::string screen_as_text(const screen& model);

// Rows `first` to `last` the same way, blank rows included; none when
// `last` is before `first`.
void append_rows_as_text(std::string& out, const screen& model, int first, int last);

} // namespace quendix
