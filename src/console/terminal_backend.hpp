#pragma once
#include "console/screen.hpp"

#include <string>

namespace quendix {

// Turns the screen into the bytes that make an ANSI terminal show it in its
// top-left 80 x 25 cells. It keeps what the terminal shows, so each burst
// carries only the cells that changed.
class terminal_backend {
  public:
    // A burst that brings the terminal up to date and leaves its cursor and
    // colours where the model has them, so that other output lands there.
    std::string update(const screen& model);
    // The last burst: up to date, then the terminal's colours and scroll
    // region restored and its cursor at column 1 below everything drawn.
    std::string finish(const screen& model);
    // Text that was written to the terminal, of the given width, by another
    // way, at its cursor.
    void record_foreign_text(screen& model, std::string_view bytes, int terminal_columns);

  private:
    void draw_changes(std::string& out, const screen& model);
    void set_pen(std::string& out, text_attr attr);
    void move_to(std::string& out, int column, int row);
    bool blanks_in_pen(const screen& model, int from, int to, int row) const;

    screen shown_;
    bool started_ = false;
    unsigned clears_seen_ = 0;
    text_attr pen_;
    int column_ = 0; // where the terminal's cursor is; 0 when unknown
    int row_ = 0;
};

} // namespace quendix
