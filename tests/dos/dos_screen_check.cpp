#include "dos_screen_check.hpp"

#include "console/screen/cp437.hpp"
#include "support/utf8.hpp"

namespace quendix::testing {

::testing::AssertionResult shows(const dos_run_result& run, const expected_screen& screen,
                                 int prompt_row, std::uint8_t startup) {
    std::string wrong;
    for (int row = 1; row <= 25; ++row) {
        std::string got;
        std::string want;
        bool row_differs = false;
        for (int column = 1; column <= 80; ++column) {
            const expected_screen::cell& e = screen.at(column, row);
            const char32_t glyph = cp437_glyph(run.ch(column, row));
            const std::uint8_t attr = run.attr(column, row);
            const bool blank = glyph == U' ';
            const bool differs =
                glyph != e.ch ||
                (row >= prompt_row
                     ? attr != startup
                     : (attr & 0xF0) != 0 ||
                           (!blank && e.fg && (attr & 0x0F) != static_cast<unsigned>(*e.fg)));
            row_differs = row_differs || differs;
            got += utf8(glyph);
            want += utf8(e.ch);
        }
        if (row_differs) {
            wrong += "row " + std::to_string(row) + "\n  got  [" + got + "]\n  want [" + want +
                     "]\n  attributes";
            for (int column = 1; column <= 80; ++column) {
                char hex[4];
                std::snprintf(hex, sizeof hex, " %02x", run.attr(column, row));
                wrong += hex;
            }
            wrong += "\n";
        }
    }
    if (run.cursor_column != 1 || run.cursor_row != prompt_row)
        wrong += "cursor at column " + std::to_string(run.cursor_column) + ", row " +
                 std::to_string(run.cursor_row) + "; the prompt's row is " +
                 std::to_string(prompt_row) + "\n";
    if (wrong.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong;
}

} // namespace quendix::testing
