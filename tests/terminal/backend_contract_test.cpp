// What every back end promises, seen in the terminal emulator the other
// terminal tests use: the screen model in, the bytes fed to the emulator,
// and the emulator shows the model, with the other writer's text in its
// place, and is left as it was found, after its last output as after each
// one before (a run may end or stop between any two). A new back end joins
// the table of back ends below and must pass every script.
#include "console/backends/glyph_encoder.hpp"
#include "console/backends/plain_text_backend.hpp"
#include "console/backends/terminal_backend.hpp"
#include "console/screen/cp437.hpp"
#include "console/screen/screen.hpp"
#include "console/system_report.hpp"
#include "console/terminal/locale_charset.hpp"
#include "support/encoded_glyphs.hpp"
#include "support/utf8.hpp"
#include "terminal/vterm_screen.hpp"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace quendix::testing {
namespace {

// The bytes a terminal gets, its own ONLCR applied: what the back end sends
// and, in between, what the other writer (standard error) sends.
// How a device differs from a UTF-8 terminal that erases in the pen's colours.
struct device_kind {
    // Each byte one character of Latin-1, as an 8-bit terminal reads it.
    bool eight_bit = false;
    // Erases, and the rows a scroll brings in, in the device's own colours
    // (GNU screen's default): libvterm does them in the pen's, so each
    // reaches it with the default background, the pen put back after it.
    bool erases_in_own_colours = false;
};

class device {
  public:
    device(int columns, int rows, device_kind kind = {}) : term_(columns, rows), kind_(kind) {}
    void send(const std::string& bytes) {
        std::string out;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (kind_.erases_in_own_colours && c == '\x1b' && bytes.compare(i, 2, "\x1b[") == 0) {
                std::size_t end = i + 2;
                while (end < bytes.size() &&
                       ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
                    ++end;
                if (end < bytes.size()) {
                    const std::string sequence = bytes.substr(i, end + 1 - i);
                    if (bytes[end] == 'm') pen_ = sequence;
                    const bool erase =
                        std::string_view("XKJ").find(bytes[end]) != std::string_view::npos;
                    out += erase ? "\x1b[49m" + sequence + pen_ : sequence;
                    i = end;
                    continue;
                }
            }
            if (c == '\n') {
                out += kind_.erases_in_own_colours ? "\r\x1b[49m\n" + pen_ : "\r\n";
            } else if (kind_.eight_bit) {
                append_utf8(out, static_cast<unsigned char>(c));
            } else {
                out += c;
            }
        }
        term_.feed(out);
        sent_ += out;
    }
    const vterm_screen& term() const { return term_; }

    // As the shell would find it now: the terminal's own colours, the
    // cursor shown, and no scroll region (the last one set was reset).
    ::testing::AssertionResult left_whole() const {
        static const std::regex region(R"(\x1b\[(\d*;?\d*)r)");
        std::string last_region;
        for (auto it = std::sregex_iterator(sent_.begin(), sent_.end(), region);
             it != std::sregex_iterator(); ++it)
            last_region = (*it)[1];
        if (!last_region.empty())
            return ::testing::AssertionFailure() << "scroll region " << last_region << " left";
        if (term_.pen_foreground() != shown_colour{} || term_.pen_background() != shown_colour{} ||
            term_.pen_blink())
            return ::testing::AssertionFailure()
                   << "pen left at fg " << describe(term_.pen_foreground()) << " bg "
                   << describe(term_.pen_background()) << (term_.pen_blink() ? " blinking" : "");
        if (!term_.cursor_visible()) return ::testing::AssertionFailure() << "cursor hidden";
        return ::testing::AssertionSuccess();
    }

  private:
    vterm_screen term_;
    std::string sent_;
    device_kind kind_;
    std::string pen_ = "\x1b[0m";
};

// One run of a back end: the model is drawn on, the other writer's text goes
// out as the display hands it over, and the run finishes.
class run {
  public:
    run(std::unique_ptr<backend> output, int rows, device& dev)
        : model_(terminal_default_attr, rows), output_(std::move(output)), dev_(dev) {}

    screen& model() { return model_; }
    // As the display hands over a system error report: a line at a time, the
    // back end caught up before each, the line feed behind the last.
    void other_text(std::string_view text) {
        place_report_among_rows(*output_, model_, text,
                                [&](std::string_view line, std::size_t, bool last) {
                                    send("catch up", output_->catch_up(model_));
                                    send("other text", output_->other_text(model_, line, last));
                                });
    }
    // What is drawn so far, at once, as before a wait.
    void show() { send("shown so far", output_->show_so_far(model_)); }
    void finish() { send("finish", output_->finish(model_)); }

    // The outputs after which the device was not left whole.
    const std::vector<std::string>& breaks() const { return breaks_; }

  private:
    void send(const char* what, const std::string& bytes) {
        dev_.send(bytes);
        if (const auto whole = dev_.left_whole(); !whole)
            breaks_.push_back(std::string(what) + ": " + whole.message());
    }

    screen model_;
    std::unique_ptr<backend> output_;
    device& dev_;
    std::vector<std::string> breaks_;
};

// How a back end's device shows the model.
enum class shows_as {
    cells,      // every cell at its place in its colours, top-left
    text_lines, // the used rows as lines of text from the top, no colour
};

struct backend_kind {
    const char* name;
    std::function<std::unique_ptr<backend>(int terminal_rows)> make;
    shows_as shown;
    int columns; // of the device
    int rows;
    device_kind device = {};
    // The glyphs the back end is given: UTF-8 unless stated.
    glyph_encoder glyphs = {};
};

// A Latin-1 terminal's glyphs: the frame in its line-drawing set, or in
// ASCII for text lines.
glyph_encoder latin1(frame_glyphs frame) {
    return glyph_encoder(known_charset("ISO-8859-1")->own_byte, frame);
}

const backend_kind backend_kinds[] = {
    {"Terminal80x25", [](int rows) { return std::make_unique<terminal_backend>(rows); },
     shows_as::cells, 80, 25},
    {"Terminal80x24", [](int rows) { return std::make_unique<terminal_backend>(rows); },
     shows_as::cells, 80, 24},
    // Wider and taller than the screen: nothing of ours beyond it.
    {"Terminal100x30", [](int rows) { return std::make_unique<terminal_backend>(rows); },
     shows_as::cells, 100, 30},
    {"PlainText", [](int) { return std::make_unique<plain_text_backend>(); }, shows_as::text_lines,
     80, 25},
    {"TerminalLatin1",
     [](int rows) {
         return std::make_unique<terminal_backend>(rows, latin1(frame_glyphs::line_drawing));
     },
     shows_as::cells,
     80,
     25,
     {true, false},
     latin1(frame_glyphs::line_drawing)},
    {"TerminalErasingInItsOwnColours",
     [](int rows) { return std::make_unique<terminal_backend>(rows, glyph_encoder{}, false); },
     shows_as::cells,
     80,
     25,
     {false, true}},
    {"PlainTextLatin1",
     [](int) { return std::make_unique<plain_text_backend>(latin1(frame_glyphs::ascii)); },
     shows_as::text_lines,
     80,
     25,
     {true, false},
     latin1(frame_glyphs::ascii)},
};

text_attr in(unsigned fg, unsigned bg = black) {
    return with_background(with_colour(text_attr{}, fg), bg);
}

void write_at(screen& s, int column, int row, text_attr attr, std::string_view text) {
    s.move_cursor(column, row);
    s.set_attribute(attr);
    s.write(text);
}

struct script {
    const char* name;
    std::function<void(run&)> draw;
    // The other text is longer than the rest of its row.
    bool long_other_text = false;
    // The other text's line feed scrolls the model's rows up.
    bool scrolls = false;
};

void PrintTo(const backend_kind& k, std::ostream* os) {
    *os << k.name;
}

void PrintTo(const script& s, std::ostream* os) {
    *os << s.name;
}

const script scripts[] = {
    {"NothingDrawn", [](run&) {}},
    {"ColouredTextOnACleanedScreen",
     [](run& r) {
         screen& s = r.model();
         s.set_attribute(in(light_grey));
         s.clear();
         write_at(s, 20, 5, in(light_blue), "\xC9\xCD\xCD\xBB");
         write_at(s, 30, 6, in(yellow), "Quendix");
         write_at(s, 34, 7, in(cyan, blue), "version");
         write_at(s, 1, 9, in(white | 0x80u), "blinking");
         // Column 80 leaves the terminal's wrap pending.
         write_at(s, 77, 11, in(light_red), "edge");
         write_at(s, 35, 20, in(light_cyan), "All Done!");
     }},
    // Gaps of blanks between texts on a row, short and long.
    {"TextsApartOnOneRow",
     [](run& r) {
         screen& s = r.model();
         s.clear();
         write_at(s, 2, 3, in(green), "a");
         write_at(s, 5, 3, in(green), "b");
         write_at(s, 40, 3, in(magenta), "c");
         write_at(s, 41, 3, in(magenta, red), " ");
     }},
    // Every byte is one glyph in its cell: no byte of the model may reach the
    // device as a control.
    {"EveryByteAGlyph",
     [](run& r) {
         screen& s = r.model();
         s.clear();
         for (int b = 0; b < 256; ++b)
             s.set(1 + b % 64, 3 + b / 64, cell{static_cast<std::uint8_t>(b), in(white)});
     }},
    // A failure's text with the system error report among its lines.
    {"OtherTextAmongTheRows",
     [](run& r) {
         screen& s = r.model();
         s.clear();
         write_at(s, 30, 6, in(yellow), "Quendix");
         r.show();
         s.start_block_below(20);
         s.set_attribute(in(white));
         s.write("Cannot open USERINFO.DAT\n");
         r.other_text("Program Return: Is a directory");
         s.set_attribute(in(light_red));
         s.write("Program Aborting");
     }},
    // Longer than the rest of its row: where the device would wrap it, it
    // goes out a row at a time, each row from the block's column.
    {"OtherTextLongerThanARow",
     [](run& r) {
         screen& s = r.model();
         s.clear();
         s.start_block_below(20);
         r.other_text("Program Return: " + std::string(30, 'x') + " " + std::string(50, 'y'));
         s.set_attribute(in(light_red));
         s.write("Program Aborting");
     },
     true},
    // Shown on the way, as the banner and the waiting line are, then
    // overwritten: only what changed goes out again.
    {"ShownOnTheWay",
     [](run& r) {
         screen& s = r.model();
         s.clear();
         write_at(s, 30, 6, in(yellow), "Quendix");
         r.show();
         write_at(s, 20, 12, in(yellow), "USERINFO.DAT");
         write_at(s, 32, 12, in(white), " is being changed by another run, waiting");
         r.show();
         r.show();
         write_at(s, 1, 12, in(light_grey), std::string(80, ' '));
         write_at(s, 20, 12, in(light_cyan), "Old Security Level: ");
         write_at(s, 35, 20, in(light_cyan), "All Done!");
     }},
    // The report on the model's last row: its line feed scrolls the device,
    // and the row it brings in must be black like the rest.
    {"OtherTextOnTheLastRow",
     [](run& r) {
         screen& s = r.model();
         s.clear();
         write_at(s, 20, s.rows() - 1, in(white), "Cannot open USERINFO.DAT");
         s.start_block_below(20);
         r.other_text("Program Return: Is a directory");
         s.set_attribute(in(light_red));
         s.write("Program Aborting");
     },
     false, true},
    // A line of the frame is the last cell before the other text: the text
    // must come out as letters, not as lines.
    {"OtherTextAfterAFrame",
     [](run& r) {
         screen& s = r.model();
         s.clear();
         write_at(s, 20, 5, in(light_blue), "\xC8\xCD\xCD\xBC");
         s.start_block_below(20);
         r.other_text("Program Return: Is a directory");
     }},
    // Drawn down to the last row of the model: the prompt still has a row.
    {"DownToTheLastRow",
     [](run& r) {
         screen& s = r.model();
         s.clear();
         write_at(s, 1, 1, in(white), "top");
         write_at(s, 1, s.rows(), in(white), "bottom");
     }},
};

// The characters the device shows for the bytes the encoder gives a glyph:
// the line-drawing set's lines for its letters, else each byte as the device
// reads it.
std::string glyphs(std::string_view bytes, const backend_kind& kind) {
    if (!kind.device.eight_bit) return encoded(kind.glyphs, bytes);
    constexpr std::u32string_view letters = U"jklmnqtuvwx";
    constexpr std::u32string_view lines = U"┘┐┌└┼─├┤┴┬│";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        for (const char b : encoded(kind.glyphs, std::string_view(&c, 1))) {
            const auto at = letters.find(static_cast<char32_t>(b));
            if (kind.glyphs.line_drawing(byte) && at != std::u32string_view::npos)
                append_utf8(out, lines[at]);
            else
                append_utf8(out, static_cast<unsigned char>(b));
        }
    }
    return out;
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The text of a model row as the device should show it.
std::string row_shown(const screen& s, int row, const backend_kind& kind) {
    return trimmed(glyphs(s.row_chars(row), kind));
}

shown_colour foreground_of(text_attr a) {
    if (a.default_fg) return {};
    return dos_colour_on_terminal(static_cast<int>(a.foreground()));
}

shown_colour background_of(text_attr a) {
    if (a.default_bg) return {};
    return dos_colour_on_terminal(static_cast<int>(a.background()));
}

// Which model row each device row shows (0: none, the device's own blank)
// and the row the prompt goes to. A device shows our cells above the prompt
// only; where the prompt is below its last row, it has scrolled to make room.
struct layout {
    std::vector<int> model_row_of; // by device row - 1
    int prompt_row;
};

layout layout_of(const screen& s, const backend_kind& kind) {
    std::vector<int> rows;
    int prompt_row;
    if (kind.shown == shows_as::cells) {
        prompt_row = std::max(s.last_used_row() + 1, s.cursor_row());
        for (int row = 1; row < prompt_row && row <= s.rows(); ++row) rows.push_back(row);
    } else {
        const int first = s.first_used_row();
        if (first != 0)
            for (int row = first; row <= s.last_used_row(); ++row) rows.push_back(row);
        prompt_row = static_cast<int>(rows.size()) + 1;
    }
    const int scrolled = std::max(0, prompt_row - kind.rows);
    layout l{std::vector<int>(static_cast<std::size_t>(kind.rows), 0), prompt_row - scrolled};
    for (std::size_t i = static_cast<std::size_t>(scrolled); i < rows.size(); ++i)
        l.model_row_of[i - static_cast<std::size_t>(scrolled)] = rows[i];
    return l;
}

::testing::AssertionResult shows_the_model(const vterm_screen& term, const screen& s,
                                           const backend_kind& kind) {
    const layout l = layout_of(s, kind);
    for (int row = 1; row <= term.rows(); ++row) {
        const int model_row = l.model_row_of[static_cast<std::size_t>(row - 1)];
        const std::string want = model_row == 0 ? "" : row_shown(s, model_row, kind);
        if (term.row_text(row) != want)
            return ::testing::AssertionFailure()
                   << "row " << row << ": shown \"" << term.row_text(row) << "\", expected \""
                   << want << "\"";
        for (int column = 1; column <= term.columns(); ++column) {
            const shown_cell got = term.at(column, row);
            shown_colour fg;
            shown_colour bg;
            bool blink = false;
            if (kind.shown == shows_as::cells && model_row != 0 && column <= screen_columns) {
                const text_attr a = s.at(column, model_row).attr;
                fg = foreground_of(a);
                bg = background_of(a);
                blink = a.blink();
            }
            // A blank shows only its background.
            const bool blank = got.ch == U' ';
            if (got.bg == bg && (blank || (got.fg == fg && got.blink == blink))) continue;
            return ::testing::AssertionFailure()
                   << "colours at (" << column << ", " << row << "): fg " << describe(got.fg)
                   << " bg " << describe(got.bg) << (got.blink ? " blinking" : "")
                   << ", expected fg " << describe(fg) << " bg " << describe(bg)
                   << (blink ? " blinking" : "");
        }
    }
    if (term.cursor_column() != 1 || term.cursor_row() != l.prompt_row)
        return ::testing::AssertionFailure()
               << "cursor at (" << term.cursor_column() << ", " << term.cursor_row()
               << "), expected (1, " << l.prompt_row << ")";
    return ::testing::AssertionSuccess();
}

using contract_param = std::tuple<backend_kind, script>;

// Every script on every back end, but a long other text on plain text: lines
// of text do not wrap where they go, and the device here would. A scroll of
// the model only on terminals of its width: lines of text went out before
// their rows moved up, and a wider terminal fills the row the scroll brings
// in with the pen's colours right of column 80 too.
std::vector<contract_param> contract_params() {
    std::vector<contract_param> params;
    for (const backend_kind& kind : backend_kinds)
        for (const script& draw : scripts)
            if ((kind.shown == shows_as::cells || !draw.long_other_text) &&
                (!draw.scrolls ||
                 (kind.shown == shows_as::cells && kind.columns == screen_columns)))
                params.emplace_back(kind, draw);
    return params;
}

class BackendContract : public ::testing::TestWithParam<contract_param> {};

TEST_P(BackendContract, DeviceShowsTheModelAndIsLeftAsFound) {
    const auto& [kind, draw] = GetParam();
    device dev(kind.columns, kind.rows, kind.device);
    const int rows = std::min(kind.rows, screen_rows);
    run r(kind.make(kind.rows), rows, dev);
    draw.draw(r);
    r.finish();

    const vterm_screen& term = dev.term();
    EXPECT_TRUE(shows_the_model(term, r.model(), kind));
    EXPECT_EQ(r.breaks(), std::vector<std::string>{});
    EXPECT_EQ(term.pen_foreground(), shown_colour{}) << describe(term.pen_foreground());
    EXPECT_EQ(term.pen_background(), shown_colour{}) << describe(term.pen_background());
    EXPECT_FALSE(term.pen_blink());
    EXPECT_TRUE(term.cursor_visible());
    EXPECT_FALSE(term.title().has_value());
    EXPECT_EQ(term.bells(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, BackendContract, ::testing::ValuesIn(contract_params()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

} // namespace
} // namespace quendix::testing
