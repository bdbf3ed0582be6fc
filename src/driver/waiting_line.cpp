/*
 * Puts up one row of text while the run waits for its turn and blanks it afterwards. Both
 * functions restore the text attribute they found, so the caller's colours survive.
 */
#include "driver/waiting_line.hpp"

#include <string>

namespace quendix {
namespace {

constexpr int waiting_column = 20;
constexpr int waiting_row = 12;
constexpr std::string_view waiting_words = " is being changed by another run, waiting";

} // namespace

void show_waiting_line(console& con, std::string_view user_file) {
    const text_attr before = con.text_attribute();
    con.move_cursor(waiting_column, waiting_row);
    con.set_text_colour(yellow);
    con.write_text(user_file);
    con.set_text_colour(white);
    con.write_text(waiting_words);
    con.set_text_attribute(before);
    con.show_now();
}

void blank_waiting_line(console& con) {
    const text_attr before = con.text_attribute();
    // A full row of spaces from column 1 clears the text however long the file name was.
    con.move_cursor(1, waiting_row);
    con.set_text_background(black);
    con.write_text(std::string(screen_columns, ' '));
    con.set_text_attribute(before);
}

} // namespace quendix
