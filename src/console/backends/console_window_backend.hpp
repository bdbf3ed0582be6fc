#pragma once
#include "console/backends/backend.hpp"
#include "console/backends/shown_cells.hpp"

#include <windows.h>

namespace quendix {

// Draws the screen into a Windows console window of 80 x 23 cells or more,
// through the console's own calls, so it returns no bytes. Each burst
// carries only the cells that changed.
class console_window_backend final : public backend {
  public:
    // `origin` is the window's top-left cell in the console's buffer,
    // `startup` the colours the program started in.
    console_window_backend(HANDLE out, COORD origin, WORD startup)
        : out_(out), origin_(origin), startup_(startup) {}

    // The first burst pushes what the window showed up into the buffer.
    std::string catch_up(const screen& model) override;
    // Up to date, and the console in the colours of the start again.
    std::string show_so_far(const screen& model) override;
    // The console's cursor is placed again before our next output.
    void take_other_text(screen& model, std::string_view text, bool line_feed) override;
    // Up to date, then the prompt below everything drawn, and from its row
    // down the window in the colours of the start.
    std::string finish(const screen& model) override;
    // Up to the last column but one of the cursor's row.
    std::size_t room_for_other_text(const screen& model) const override;

  private:
    void push_earlier_output();
    void place_cursor(int column, int row) const;

    HANDLE out_;
    COORD origin_;
    WORD startup_;
    shown_cells shown_;
};

} // namespace quendix
