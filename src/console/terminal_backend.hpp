#pragma once
#include "console/screen.hpp"
#include "console/shown_cells.hpp"

#include <string>

namespace quendix {

// Turns the screen into the bytes that make an ANSI terminal show it in its
// top-left 80 x 25 cells (80 x 24 on a terminal of 24 rows). Each burst
// carries only the cells that changed.
class terminal_backend {
  public:
    explicit terminal_backend(int terminal_rows) : terminal_rows_(terminal_rows) {}

    // A burst that brings the terminal up to date and leaves its cursor
    // where the model has it, so that other output lands there. Like every
    // burst it ends with the terminal's own colours, no scroll region and
    // the cursor shown: a run that ends or stops after it leaves the
    // terminal whole. The first one pushes what the terminal showed into
    // its scrollback.
    std::string update(const screen& model);
    // The last burst: up to date, then the terminal's colours and scroll
    // region restored, its cursor at column 1 below everything drawn, and
    // the rows from there down in the terminal's own colours.
    std::string finish(const screen& model);
    // Text of at most one row, and maybe the line feed behind it, that was
    // written to the terminal at its cursor by another way; the model goes
    // on at the next row either way.
    void record_foreign_text(screen& model, std::string_view bytes, bool line_feed);
    // That text as it is written: in the model's colours, and the
    // terminal's own again at its end.
    std::string in_pen(const screen& model, std::string_view text, bool line_feed);
    // The terminal was taken from us (the run was stopped and the shell
    // wrote there): the next burst draws every cell again.
    void forget_shown();

  private:
    void start(std::string& out);
    void draw_changes(std::string& out, const screen& model);
    void set_pen(std::string& out, text_attr attr);
    void reset_pen(std::string& out);
    void move_to(std::string& out, int column, int row);
    bool blanks_in_pen(const screen& model, int from, int to, int row) const;

    int terminal_rows_;
    shown_cells shown_;
    text_attr pen_ = terminal_default_attr;
    int column_ = 0; // where the terminal's cursor is; 0 when unknown
    int row_ = 0;
    bool lost_ = false; // forget_shown() since the last burst
};

} // namespace quendix
