// The terminal back end's bursts fed into libvterm: after every burst the
// terminal shows each cell of the model, however the model was changed.
#include "console/backends/glyph_encoder.hpp"
#include "console/backends/terminal_backend.hpp"
#include "console/screen/cp437.hpp"
#include "support/utf8.hpp"
#include "terminal/vterm_screen.hpp"

#include <array>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using namespace quendix;
namespace support = quendix::testing;
using support::shown_colour;
using support::vterm_screen;

// The palette index of each DOS colour number (0-7).
constexpr std::array<int, 8> palette_of_dos = {0, 4, 2, 6, 1, 5, 3, 7};

shown_colour foreground_of(text_attr a) {
    if (a.default_fg) return {};
    return {shown_colour::indexed,
            palette_of_dos[a.foreground() & 7u] + (a.foreground() >= 8 ? 8 : 0)};
}

shown_colour background_of(text_attr a) {
    if (a.default_bg) return {};
    return {shown_colour::indexed, palette_of_dos[a.background()]};
}

// The character a terminal shows for a code page 437 byte sent as the
// encoder sends it: UTF-8, or a letter of the line-drawing set.
char32_t shown_glyph(const glyph_encoder& glyphs, std::uint8_t byte) {
    if (is_blank(byte)) return U' ';
    char bytes[8] = {};
    const char* const end =
        glyphs.put(std::string_view(reinterpret_cast<const char*>(&byte), 1), bytes);
    if (glyphs.line_drawing(byte)) {
        const std::u32string_view letters = U"jklmnqtuvwx";
        const std::u32string_view lines = U"┘┐┌└┼─├┤┴┬│";
        return lines[letters.find(static_cast<char32_t>(bytes[0]))];
    }
    return support::decoded_utf8(std::string_view(bytes, static_cast<std::size_t>(end - bytes)))[0];
}

// Every cell as the model has it; the foreground and blink of a blank cannot be seen.
::testing::AssertionResult shows_model(const vterm_screen& term, const screen& model,
                                       const glyph_encoder& glyphs = {}) {
    for (int row = 1; row <= model.rows(); ++row)
        for (int column = 1; column <= screen_columns; ++column) {
            const cell want = model.at(column, row);
            const support::shown_cell got = term.at(column, row);
            const char32_t glyph = shown_glyph(glyphs, want.ch);
            std::string wrong;
            if (got.ch != glyph) wrong = "character " + support::utf8(got.ch);
            if (got.bg != background_of(want.attr)) wrong += " background " + describe(got.bg);
            if (!is_blank(want.ch) && got.fg != foreground_of(want.attr))
                wrong += " foreground " + describe(got.fg);
            if (!is_blank(want.ch) && got.blink != want.attr.blink()) wrong += " blink";
            if (!wrong.empty())
                return ::testing::AssertionFailure()
                       << "cell (" << column << ", " << row << "): " << wrong
                       << " where the model has " << support::utf8(glyph) << " in 0x" << std::hex
                       << int(want.attr.bits) << (want.attr.default_fg ? " default fg" : "")
                       << (want.attr.default_bg ? " default bg" : "");
        }
    if (term.cursor_column() != model.cursor_column() || term.cursor_row() != model.cursor_row())
        return ::testing::AssertionFailure()
               << "cursor at (" << term.cursor_column() << ", " << term.cursor_row() << ")";
    return ::testing::AssertionSuccess();
}

// Every escape of a burst begins a sequence and ends it: a control
// sequence (digits and separators, then its final letter), an index or a
// character set's designation. A broken one shows as stray letters on a terminal.
::testing::AssertionResult sequences_whole(std::string_view bytes) {
    for (std::size_t i = bytes.find('\x1b'); i != std::string_view::npos;
         i = bytes.find('\x1b', i + 1)) {
        const std::string_view rest = bytes.substr(i + 1);
        bool whole = false;
        if (rest.size() >= 2 && rest[0] == '(') {
            whole = rest[1] == '0' || rest[1] == 'B';
        } else if (!rest.empty() && rest[0] == 'D') {
            whole = true;
        } else if (!rest.empty() && rest[0] == '[') {
            const std::size_t end = rest.find_first_not_of("0123456789;", 1);
            whole = end != std::string_view::npos && rest[end] >= '@' && rest[end] <= '~';
        }
        if (!whole)
            return ::testing::AssertionFailure()
                   << "a broken sequence at byte " << i << ": "
                   << ::testing::PrintToString(std::string(rest.substr(0, 12)));
    }
    return ::testing::AssertionSuccess();
}

text_attr any_attr(std::mt19937& random) {
    text_attr a{static_cast<std::uint8_t>(random() & 0xFFu)};
    a.default_fg = random() % 8 == 0;
    a.default_bg = random() % 8 == 0;
    return a;
}

// Letters, blanks, NULs, line feeds and returns, box drawing, and controls
// that the screen shows as pictures.
std::string any_text(std::mt19937& random) {
    // The literal's own terminating NUL is among them.
    static constexpr char bytes[] = "abcXYZ019  \n\r\x1b\x07\x7f\xb0\xba\xc9\xcd\xff";
    std::string text(random() % 100 + 1, ' ');
    for (char& c : text) c = bytes[random() % sizeof bytes];
    return text;
}

// Writes anywhere, single cells, clears, scrolls and blocks, each followed
// by a burst: cells that changed since the last burst must all be redrawn,
// wherever and however they changed.
// In UTF-8, with the frame in the line-drawing set on a terminal whose
// erases take its own colours, and with the frame in ASCII.
TEST(TerminalBackend, EveryBurstBringsTheTerminalUpToDate) {
    struct drawing {
        const char* name;
        glyph_encoder glyphs;
        bool erases_in_colour;
    };
    const drawing drawings[] = {
        {"UTF-8", {}, true},
        {"line-drawing set, blanks for erases", glyph_encoder(frame_glyphs::line_drawing), false},
        {"ASCII frame", glyph_encoder(frame_glyphs::ascii), true},
    };
    for (const drawing& d : drawings)
        for (const int rows : {25, 24}) {
            for (const unsigned seed : {1u, 2u, 3u, 4u}) {
                SCOPED_TRACE(std::string(d.name) + ", 80 x " + std::to_string(rows) + ", seed " +
                             std::to_string(seed));
                std::mt19937 random(seed);
                screen model(terminal_default_attr, rows);
                terminal_backend backend(rows, d.glyphs, d.erases_in_colour);
                vterm_screen term(80, rows);
                for (int step = 0; step < 150; ++step) {
                    SCOPED_TRACE("step " + std::to_string(step));
                    switch (random() % 10) {
                    case 0:
                        if (random() % 3 == 0) {
                            model.set_attribute(any_attr(random));
                            model.clear();
                        }
                        break;
                    case 1:
                        model.set(
                            static_cast<int>(random() % 80 + 1),
                            static_cast<int>(random() % rows + 1),
                            cell{static_cast<std::uint8_t>(random() & 0xFFu), any_attr(random)});
                        break;
                    case 2:
                        model.set_attribute(any_attr(random));
                        model.start_block_below(static_cast<int>(random() % 80 + 1));
                        model.write(any_text(random));
                        break;
                    case 3:
                        // The same text again in a colour a blank does not show.
                        model.set_attribute(with_colour(model.attribute(), random() % 16));
                        model.move_cursor(1, rows);
                        model.write("      ");
                        break;
                    default:
                        model.set_attribute(any_attr(random));
                        model.move_cursor(static_cast<int>(random() % 80 + 1),
                                          static_cast<int>(random() % rows + 1));
                        model.write(any_text(random));
                    }
                    const std::string burst = backend.catch_up(model);
                    ASSERT_TRUE(sequences_whole(burst));
                    term.feed(burst);
                    ASSERT_TRUE(shows_model(term, model, d.glyphs));
                }
            }
        }
}

// Where erases take the terminal's own colours the rows are painted with
// blanks, which leaves the wrap pending at the end of the last row: what
// follows there starts with a move, not with blanks that would scroll.
TEST(TerminalBackend, AfterBlanksForErasesTheLastRowStartsWithAMove) {
    for (const int rows : {25, 24}) {
        SCOPED_TRACE("80 x " + std::to_string(rows));
        screen model(terminal_default_attr, rows);
        terminal_backend backend(rows, {}, false);
        vterm_screen term(80, rows);
        model.set_attribute(text_attr{0x07});
        model.clear();
        model.move_cursor(3, rows);
        model.write("x");
        term.feed(backend.catch_up(model));
        EXPECT_TRUE(shows_model(term, model));
    }
}

// Nothing changed, nothing to draw: a burst without changes only places the
// cursor and the pen.
TEST(TerminalBackend, UnchangedCellsAreNotSentAgain) {
    screen model(terminal_default_attr);
    terminal_backend backend(25);
    vterm_screen term(80, 25);
    model.set_attribute(text_attr{0x1E});
    model.move_cursor(10, 5);
    model.write("some text on blue");
    term.feed(backend.catch_up(model));
    model.move_cursor(10, 5);
    model.write("some");
    model.move_cursor(1, 7);
    EXPECT_EQ(backend.catch_up(model), "\x1b[7;1H");
}

// Rows and columns of two digits and the rows of a tall terminal, each to
// its own place: the earlier lines go up into the scrollback, our rows
// begin at the top.
// After a stop the shell has had the terminal: whatever it left there, a
// scroll region too, the next burst draws every cell of the model again.
TEST(TerminalBackend, AfterAStopEveryCellAgainWhateverRegionWasLeft) {
    for (const char* region : {"", "\x1b[5;12r", "\x1b[1;20r", "\x1b[20;25r"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(region)));
        screen model(terminal_default_attr);
        terminal_backend backend(25);
        vterm_screen term(80, 25);
        model.set_attribute(with_background(model.attribute(), black));
        model.clear();
        model.set_attribute(with_colour(model.attribute(), yellow));
        model.move_cursor(20, 6);
        model.write("before the stop");
        term.feed(backend.catch_up(model));
        // Another program's screen, cleared in the terminal's own colours.
        term.feed(std::string("\x1b[0m\x1b[2J\x1b[3;1Hthe shell's lines\r\n$ fg\r\n") + region);
        backend.forget_shown();
        model.move_cursor(20, 8);
        model.write("after it");
        term.feed(backend.catch_up(model));
        EXPECT_TRUE(shows_model(term, model));
    }
}

TEST(TerminalBackend, TallTerminalsGetTheirRowNumbers) {
    for (const int rows : {99, 100, 150, 1200}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        screen model(terminal_default_attr);
        terminal_backend backend(rows);
        vterm_screen term(80, rows);
        term.feed("\x1b[" + std::to_string(rows) + ";1Hearlier line");
        model.move_cursor(70, 25);
        model.set_attribute(text_attr{0x4F});
        model.write("!");
        model.move_cursor(1, 10);
        model.write("row ten");
        term.feed(backend.catch_up(model));
        EXPECT_TRUE(shows_model(term, model));
        EXPECT_EQ(term.scrollback().back(), "earlier line");
        EXPECT_EQ(term.row_text(rows), "");
    }
}

} // namespace

namespace {

// A burst cut short anywhere, in the middle of a sequence or of a glyph
// too, and the ending a run cut off there sends: the terminal's own set and
// colours, the cursor at column 1 below everything drawn, and from there
// down the terminal's own colours, whatever the burst left half done.
TEST(TerminalBackend, EndingAfterABurstCutAnywhereGivesTheTerminalBack) {
    for (const frame_glyphs frame : {frame_glyphs::unicode, frame_glyphs::line_drawing}) {
        SCOPED_TRACE(frame == frame_glyphs::unicode ? "box characters" : "line-drawing set");
        const glyph_encoder glyphs =
            frame == frame_glyphs::unicode ? glyph_encoder{} : glyph_encoder(frame);
        for (const int rows : {25, 24}) {
            screen model(terminal_default_attr, rows);
            model.set_attribute(with_background(model.attribute(), 0));
            model.clear();
            model.move_cursor(20, 5);
            model.set_attribute(with_colour(model.attribute(), 14));
            model.write("\xC9\xCD\xCD\xBB \x81"
                        "ber");
            model.move_cursor(30, 3);
            terminal_backend backend(rows, glyphs);
            const std::string burst = backend.catch_up(model);
            char ending_bytes[terminal_backend::ending_room];
            const std::string ending(ending_bytes, backend.interrupted_ending(model, ending_bytes));
            constexpr int prompt_row = 6;
            for (std::size_t cut = 0; cut <= burst.size(); ++cut) {
                SCOPED_TRACE("cut after " + std::to_string(cut) + " of " +
                             std::to_string(burst.size()) + " bytes");
                vterm_screen term(80, rows);
                term.feed(burst.substr(0, cut) + ending);
                ASSERT_EQ(term.pen_foreground(), shown_colour{});
                ASSERT_EQ(term.pen_background(), shown_colour{});
                ASSERT_EQ(term.cursor_column(), 1);
                ASSERT_EQ(term.cursor_row(), prompt_row);
                for (int row = prompt_row; row <= rows; ++row)
                    for (int column = 1; column <= 80; ++column)
                        ASSERT_EQ(term.at(column, row).bg, shown_colour{})
                            << "(" << column << ", " << row << ")";
                // The shell's letters are letters, not lines.
                term.feed("lqx");
                ASSERT_EQ(term.row_text(prompt_row).substr(0, 3), "lqx");
            }
        }
    }
}

// Before the first burst nothing is drawn, and nothing needs ending.
TEST(TerminalBackend, NoEndingBeforeTheFirstBurst) {
    const screen model;
    const terminal_backend backend(25);
    char ending[terminal_backend::ending_room];
    EXPECT_EQ(backend.interrupted_ending(model, ending), 0u);
}

} // namespace
