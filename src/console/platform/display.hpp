#pragma once
// Where the screen is shown: one implementation for POSIX terminals and one
// for the Windows console; plain text where standard output is neither.
#include "console/screen/screen.hpp"

#include <memory>

namespace quendix {

class display {
  public:
    static display for_standard_output();
    display(display&&) noexcept;
    display& operator=(display&&) noexcept;
    ~display();

    // The attribute in force when the program started.
    text_attr startup_attribute() const;
    // The rows of the screen: as many as a terminal of 23 or 24 rows has, else 25.
    int rows() const;

    // "Program Return: " and the platform's text for the error, on standard
    // error. Where standard error shows on our screen, the report is placed
    // at the cursor, a row at a time from the cursor's column, and the
    // model takes it.
    void report_system_error(screen& model, int error_number);

    // Hands what is drawn so far to a terminal or console at once, in one
    // write. Plain text waits for the end: it goes out once, whole.
    void show_so_far(const screen& model);

    // Hands the finished screen to standard output; the run ends after it.
    void finish(const screen& model);

  private:
    struct state;
    explicit display(std::unique_ptr<state> s);
    std::unique_ptr<state> state_;
};

} // namespace quendix
