#pragma once
#include "console/backends/backend.hpp"
#include "console/backends/glyph_encoder.hpp"
#include "console/backends/shown_cells.hpp"
#include "console/screen/screen.hpp"

#include <string>

namespace quendix {

// Turns the screen into the bytes that make an ANSI terminal show it in its
// top-left 80 x 25 cells (80 x 24 or 80 x 23 on a terminal of fewer rows). Each burst
// carries only the cells that changed. Glyphs go out as `glyphs` encodes
// them; a terminal whose erases fill with its own background rather than the
// pen's (`erases_in_colour` false) gets its black cells painted with blanks.
class terminal_backend final : public backend {
  public:
    explicit terminal_backend(int terminal_rows, glyph_encoder glyphs = {},
                              bool erases_in_colour = true)
        : terminal_rows_(terminal_rows), glyphs_(std::move(glyphs)),
          erases_in_colour_(erases_in_colour) {}

    // A burst that brings the terminal up to date and leaves its cursor
    // where the model has it, so that other output lands there. Like every
    // burst it ends with the terminal's own colours, no scroll region and
    // the cursor shown: a run that ends or stops after it leaves the
    // terminal whole. The first one pushes what the terminal showed into
    // its scrollback.
    std::string catch_up(const screen& model) override;
    std::string show_so_far(const screen& model) override { return catch_up(model); }
    // The text in the model's colours, and the terminal's own again at its end.
    std::string other_text(const screen& model, std::string_view text, bool line_feed) override;
    // The other text ends before column 80, so that the terminal neither
    // wraps nor scrolls it; our next output is placed by a move of our own.
    void take_other_text(screen& model, std::string_view text, bool line_feed) override;
    // The last burst: up to date, then the terminal's colours and scroll
    // region restored, its cursor at column 1 below everything drawn, and
    // the rows from there down in the terminal's own colours.
    std::string finish(const screen& model) override;
    // Up to the last column but one of the cursor's row.
    std::size_t room_for_other_text(const screen& model) const override;
    void forget_shown() override;

    // What a run cut off after any burst sends, even after one cut short in
    // the middle of a sequence: the terminal's own character set, colours
    // and scroll region, the cursor at column 1 below everything drawn, and
    // the rows from there down in the terminal's own colours, as finish()
    // leaves them. Nothing before the first burst. Written at `out`, which
    // has room for `ending_room` bytes; returns how many.
    static constexpr std::size_t ending_room = 40;
    std::size_t interrupted_ending(const screen& model, char* out) const;

  private:
    class piece;
    void start(piece& out);
    void draw_changes(piece& out, const screen& model);
    // Nothing to send, as a rule: the test inline, the sequence out of line.
    void set_pen(piece& out, text_attr attr) {
        if (attr != pen_) change_pen(out, attr);
    }
    void move_to(piece& out, int column, int row) {
        if (column != column_ || row != row_) move_cursor(out, column, row);
    }
    void change_pen(piece& out, text_attr attr);
    void move_cursor(piece& out, int column, int row);
    void reset_pen(piece& out);
    void put_glyphs(piece& out, std::string_view cp437);
    void put_glyphs_switching_sets(piece& out, std::string_view cp437);
    void end_line_drawing(piece& out);
    int prompt_row(const screen& model) const;

    int terminal_rows_;
    glyph_encoder glyphs_;
    bool erases_in_colour_;
    bool line_drawing_ = false; // the line-drawing set is in use
    shown_cells shown_;
    text_attr pen_ = terminal_default_attr;
    int column_ = 0; // where the terminal's cursor is; 0 when unknown
    int row_ = 0;
    bool lost_ = false; // forget_shown() since the last burst
};

} // namespace quendix
