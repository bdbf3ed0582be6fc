#pragma once
// The console the program draws on: the operations of the DOS text screen
// and the colour numbers (console/attribute.hpp).
#include "console/attribute.hpp"
#include "console/screen.hpp"
#include "console/terminal_backend.hpp"

#include <string_view>

namespace quendix {

class console {
  public:
    // Draws on a terminal when standard output is one that holds 80 x 25
    // cells; otherwise keeps the screen for a plain text copy at the end.
    static console for_standard_output();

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

    // The system error report on standard error: "Program Return: " and the
    // platform's text for the error. When standard error is our terminal the
    // report lands at the cursor and the screen moves on with it.
    void report_system_error(int error_number);

    // Hands the finished screen to standard output; the run ends after it.
    void finish();

  private:
    enum class output { terminal, text };
    console(output mode, bool report_on_screen, bool newline_returns, int terminal_columns);

    screen model_;
    terminal_backend terminal_;
    output mode_;
    bool report_on_screen_;
    bool newline_returns_;
    int terminal_columns_;
};

} // namespace quendix
