#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace quendix::testing {

// A colour as the terminal holds it: its own default, an entry of the
// palette, or a direct RGB value (which the program never asks for).
struct shown_colour {
    enum kind_t { terminal_default, indexed, rgb } kind = terminal_default;
    int index = 0;
    friend bool operator==(const shown_colour&, const shown_colour&) = default;
};

std::string describe(const shown_colour& colour);

// The palette entry a DOS colour (0 to 15) shows as: DOS numbers its colours
// blue-green-red, the terminal red-green-blue; the bright ones are 8 up.
shown_colour dos_colour_on_terminal(int dos);

struct shown_cell {
    char32_t ch = U' ';
    shown_colour fg;
    shown_colour bg;
    bool blink = false;
};

// A libvterm terminal (UTF-8) that the program's output is fed into.
// Positions are (column, row), 1-based.
class vterm_screen {
  public:
    vterm_screen(int columns, int rows);
    ~vterm_screen();
    vterm_screen(const vterm_screen&) = delete;
    vterm_screen& operator=(const vterm_screen&) = delete;

    void feed(std::string_view bytes);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // An erased or never written cell reads as a blank.
    shown_cell at(int column, int row) const;
    // The characters of a row, for messages.
    std::string row_text(int row) const;

    int cursor_column() const;
    int cursor_row() const;
    bool cursor_visible() const { return events_.cursor_visible; }
    // The pen that the next character would be written with.
    shown_colour pen_foreground() const;
    shown_colour pen_background() const;
    bool pen_blink() const;

    // What the bytes asked of the terminal beyond its cells.
    const std::optional<std::string>& title() const { return events_.title; }
    int bells() const { return events_.bells; }

    // The rows pushed off the top into the scrollback, oldest first, each
    // without its trailing blanks.
    const std::vector<std::string>& scrollback() const { return events_.scrollback; }

    struct events {
        bool cursor_visible = true;
        std::optional<std::string> title;
        int bells = 0;
        std::vector<std::string> scrollback;
    };

  private:
    int columns_;
    int rows_;
    VTerm* vt_;
    VTermScreen* screen_;
    VTermState* state_;
    events events_;
};

} // namespace quendix::testing
