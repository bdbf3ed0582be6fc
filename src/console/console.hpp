#pragma once
// The console the program draws on: the operations of the DOS text screen
// and the colour numbers (console/screen/attribute.hpp).
#include "console/platform/display.hpp"
#include "console/screen/attribute.hpp"
#include "console/screen/screen.hpp"

#include <string_view>

namespace quendix {

class console {
  public:
    // Draws on standard output where it is a terminal or console of at least
    // 80 x 23 cells; otherwise keeps the screen for a plain text copy at the end.
    static console for_standard_output() { return console(display::for_standard_output()); }

    text_attr text_attribute() const { return model_.attribute(); }
    void set_text_attribute(text_attr attr) { model_.set_attribute(attr); }
    void set_text_colour(unsigned colour) {
        model_.set_attribute(with_colour(model_.attribute(), colour));
    }
    void set_text_background(unsigned colour) {
        model_.set_attribute(with_background(model_.attribute(), colour));
    }
    void clear_screen() { model_.clear(); }
    void move_cursor(int column, int row) { model_.move_cursor(column, row); }
    // The bytes are text, never a format: each one is a character of code page 437.
    void write_text(std::string_view bytes) { model_.write(bytes); }
    // Characters of code page 437 from (column, row) on, each in its own
    // colour on the current background; the cursor stays.
    void paint_row(int column, int row, std::string_view chars, const std::uint16_t* colours) {
        model_.paint_row(column, row, chars, colours);
    }

    // Where every failure text starts: column 20 of the second row below
    // everything drawn so far; each further line of it, the system error
    // report included, starts at column 20 of the next row.
    void begin_failure_text() { model_.start_block_below(failure_text_column); }

    // The system error report on standard error: "Program Return: " and the
    // platform's text for the error. When standard error is our screen the
    // report lands at the cursor and the screen moves on with it.
    void report_system_error(int error_number) {
        display_.report_system_error(model_, error_number);
    }

    // Shows what is drawn so far where a terminal or console shows it, in
    // one write: before a wait, or before work that may take its time.
    void show_so_far() { display_.show_so_far(model_); }

    // Hands the finished screen to standard output; the run ends after it.
    void finish() { display_.finish(model_); }

  private:
    static constexpr int failure_text_column = 20;

    explicit console(display d) : model_(d.startup_attribute(), d.rows()), display_(std::move(d)) {}

    screen model_;
    display display_;
};

} // namespace quendix
