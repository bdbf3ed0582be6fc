#pragma once
#include <chrono>
#include <string_view>

namespace quendix {

enum class glyph_width { narrow, wide, unknown };

// Where standard input is the terminal standard output shows on, and this
// run has it in the foreground: writes the glyph at column 1 of the
// terminal's row, asks where the cursor went (ESC [ 6 n), and erases the
// glyph again, all in one write. Waits at most `limit` for the answer.
// Input typed ahead is never taken for it: with any waiting, the terminal
// is not asked.
glyph_width probe_glyph_width(std::string_view glyph, std::chrono::milliseconds limit);

} // namespace quendix
