#include "console/backends/plain_text_backend.hpp"
#include "console/backends/shown_cells.hpp"
#include "console/screen/screen.hpp"
#include "console/system_report.hpp"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace quendix;

namespace {

// Trailing blanks are dropped, so an untouched row compares equal to "". Leading blanks stay and
// show the column the text starts at.
std::string row_text(const screen& s, int row) {
    std::string text;
    for (int column = 1; column <= screen_columns; ++column)
        text += static_cast<char>(s.at(column, row).ch);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

} // namespace

TEST(Screen, LineFeedKeepsColumnAndCarriageReturnGoesToColumnOne) {
    screen s;
    s.move_cursor(10, 3);
    // "ab" fills columns 10 and 11 and leaves the cursor at 12. The line feed goes down in that
    // column, so "cd" starts at 12; the carriage return then brings "e" to column 1.
    s.write("ab\ncd\r\ne");
    EXPECT_EQ(row_text(s, 3), std::string(9, ' ') + "ab");
    EXPECT_EQ(row_text(s, 4), std::string(11, ' ') + "cd");
    EXPECT_EQ(row_text(s, 5), "e");
    EXPECT_EQ(s.cursor_column(), 2);
    EXPECT_EQ(s.cursor_row(), 5);
}

TEST(Screen, WrapsAfterColumnEighty) {
    screen s;
    s.move_cursor(79, 1);
    s.write("xyz");
    EXPECT_EQ(s.at(79, 1).ch, 'x');
    EXPECT_EQ(s.at(80, 1).ch, 'y');
    EXPECT_EQ(s.at(1, 2).ch, 'z');
    EXPECT_EQ(s.cursor_column(), 2);
    EXPECT_EQ(s.cursor_row(), 2);
}

// Text written whole fills the cells as it does written a byte at a time,
// wherever its line feeds, carriage returns and the row's end fall.
TEST(Screen, TextWholeAsByteByByte) {
    // Starting at column 1 the text never reaches the row's end. From 50 it wraps after 31
    // characters and from 75 after 6, so the control byte falls before, at and behind the wrap.
    for (std::size_t at = 0; at < 40; ++at)
        for (const char control : {'\n', '\r'})
            for (const int column : {1, 50, 75}) {
                std::string text(40, 'a');
                for (std::size_t i = 0; i < text.size(); ++i)
                    text[i] = static_cast<char>('a' + i % 26);
                text[at] = control;
                screen whole;
                screen by_byte;
                whole.move_cursor(column, 3);
                by_byte.move_cursor(column, 3);
                whole.write(text);
                for (const char c : text) by_byte.write(std::string_view(&c, 1));
                SCOPED_TRACE(testing::Message() << "control at " << at << ", column " << column);
                // From row 3, one wrap and one line feed reach row 5 at the furthest.
                for (int row = 3; row <= 5; ++row)
                    EXPECT_EQ(row_text(whole, row), row_text(by_byte, row));
                EXPECT_EQ(whole.cursor_column(), by_byte.cursor_column());
                EXPECT_EQ(whole.cursor_row(), by_byte.cursor_row());
            }
}

// A painted row is what writing each character in its colour gives, on
// whatever background is current, the terminal's own too; clipped at the
// row's end, the cursor and the attribute left alone.
TEST(Screen, PaintedRowAsWrittenColourByColour) {
    const std::string chars = "\xC9\xCD ab  \xBA";
    const std::vector<std::uint16_t> colours = {9, 9, 14, 14, 3, 15, 0x8C, 9};
    for (const text_attr start :
         {text_attr{}, terminal_default_attr, with_background(terminal_default_attr, blue)})
        for (const int column : {1, 30, 76}) {
            screen painted(start);
            screen written(start);
            painted.move_cursor(5, 9);
            painted.paint_row(column, 4, chars, colours.data());
            for (std::size_t i = 0; i < chars.size() && column + static_cast<int>(i) <= 80; ++i) {
                written.set_attribute(with_colour(start, colours[i]));
                written.move_cursor(column + static_cast<int>(i), 4);
                written.write(chars.substr(i, 1));
            }
            SCOPED_TRACE(testing::Message() << "column " << column);
            for (int c = 1; c <= screen_columns; ++c) EXPECT_EQ(painted.at(c, 4), written.at(c, 4));
            EXPECT_EQ(painted.touched(4).first, written.touched(4).first);
            EXPECT_EQ(painted.touched(4).last, written.touched(4).last);
            EXPECT_EQ(painted.cursor_column(), 5);
            EXPECT_EQ(painted.cursor_row(), 9);
            EXPECT_EQ(painted.attribute(), start);
        }
}

TEST(Screen, ScrollsAtRowTwentyFiveWithNewRowInCurrentAttribute) {
    screen s;
    s.move_cursor(1, 1);
    s.write("top");
    s.move_cursor(1, 25);
    s.write("bottom");
    // Set before the line feed, because the row that scrolling brings in takes the attribute
    // current at that moment.
    s.set_attribute(with_background(s.attribute(), blue));
    s.write("\n");
    EXPECT_EQ(row_text(s, 1), "");
    EXPECT_EQ(row_text(s, 24), "bottom");
    EXPECT_EQ(s.at(1, 25).attr.background(), blue);
    EXPECT_EQ(s.cursor_row(), 25);
    // Six letters left the cursor at column 7, and scrolling does not change the column.
    EXPECT_EQ(s.cursor_column(), 7);

    // Filling the last cell wraps at once, and so scrolls.
    s.move_cursor(80, 25);
    s.write("!");
    EXPECT_EQ(s.at(80, 24).ch, '!');
    EXPECT_EQ(s.cursor_column(), 1);
    EXPECT_EQ(s.cursor_row(), 25);
}

TEST(Screen, MovesOutsideTheScreenAreIgnored) {
    screen s;
    s.move_cursor(5, 6);
    // One step outside each edge, then both coordinates negative. The cursor must stay where it
    // was, not be clamped to the nearest cell.
    for (auto [column, row] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-3, -3}}) {
        s.move_cursor(column, row);
        EXPECT_EQ(s.cursor_column(), 5);
        EXPECT_EQ(s.cursor_row(), 6);
    }
    s.move_cursor(80, 25);
    EXPECT_EQ(s.cursor_column(), 80);
    EXPECT_EQ(s.cursor_row(), 25);
}

TEST(Screen, ClearFillsWithCurrentAttributeAndHomesCursor) {
    screen s;
    s.write("junk");
    s.move_cursor(40, 20);
    // Background 1 (blue) in the high digit, colour 14 (yellow) in the low one.
    s.set_attribute(text_attr{0x1E});
    s.clear();
    EXPECT_EQ(s.cursor_column(), 1);
    EXPECT_EQ(s.cursor_row(), 1);
    EXPECT_EQ(s.at(1, 1), (cell{' ', text_attr{0x1E}}));
    EXPECT_EQ(s.at(80, 25), (cell{' ', text_attr{0x1E}}));
    EXPECT_EQ(s.cleared_with(), text_attr{0x1E});
}

TEST(Screen, EveryOtherByteFillsACell) {
    screen s;
    // The length is given because the text holds a NUL. Escape, bell, backspace, tab and Ctrl-Z
    // have no effect as controls here; each takes a cell like a letter, so seven bytes leave the
    // cursor at column 8.
    s.write(std::string("\x1b\x07\x08\t\x1a\0\xff", 7));
    const std::string expected("\x1b\x07\x08\t\x1a\0\xff", 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(s.at(i + 1, 1).ch, static_cast<unsigned char>(expected[i])) << i;
    EXPECT_EQ(s.cursor_column(), 8);
}

// A block starts at its column two rows below the lowest row holding a
// character; its line feeds and wraps go on at that column.
TEST(Screen, BlockBelowWhatIsDrawn) {
    struct block_case {
        const char* name;
        int lowest_row; // 0: nothing drawn
        int first_row;
    };
    // With nothing drawn the lowest row counts as 0, so the same rule gives row 0 + 2 = 2.
    for (const block_case c :
         {block_case{"below row 10", 10, 12}, block_case{"below row 15", 15, 17},
          block_case{"nothing drawn", 0, 2}}) {
        SCOPED_TRACE(c.name);
        screen s;
        if (c.lowest_row != 0) {
            s.move_cursor(30, c.lowest_row);
            s.write("x");
        }
        s.start_block_below(20);
        EXPECT_EQ(s.cursor_column(), 20);
        EXPECT_EQ(s.cursor_row(), c.first_row);
        // "two " takes columns 20 to 23 and leaves 57 cells up to column 80. The other 3 of the 60
        // '=' wrap to column 20 of the next row, not to column 1.
        s.write("one\ntwo " + std::string(60, '=') + "\nthree");
        EXPECT_EQ(row_text(s, c.first_row), std::string(19, ' ') + "one");
        EXPECT_EQ(row_text(s, c.first_row + 1),
                  std::string(19, ' ') + "two " + std::string(57, '='));
        EXPECT_EQ(row_text(s, c.first_row + 2), std::string(19, ' ') + "===");
        EXPECT_EQ(row_text(s, c.first_row + 3), std::string(19, ' ') + "three");
    }
}

TEST(Screen, BlockEndsAtAMoveAndScrollsWhenBelowTheLastRow) {
    screen s;
    s.start_block_below(20);
    // An explicit move ends the block: "a" lands at column 5, and the line feed goes down in
    // column 6 instead of back to 20.
    s.move_cursor(5, 10);
    s.write("a\nb");
    EXPECT_EQ(s.at(6, 11).ch, 'b'); // the line feed keeps the column again

    s.move_cursor(1, 24);
    s.write("bottom");
    s.start_block_below(20); // row 26 is below the screen: one row up
    EXPECT_EQ(row_text(s, 23), "bottom");
    EXPECT_EQ(s.cursor_row(), 25);
    EXPECT_EQ(s.cursor_column(), 20);
}

// A screen of 24 rows for a terminal of 24: row 25 is outside it.
TEST(Screen, TwentyFourRowsScrollAtRowTwentyFour) {
    screen s({}, 24);
    // Row 25 exists on the default screen but not on this one, so the move is ignored and the
    // cursor stays in row 1.
    s.move_cursor(3, 25);
    EXPECT_EQ(s.cursor_row(), 1);
    s.move_cursor(1, 1);
    s.write("top");
    s.move_cursor(1, 24);
    s.write("last\n");
    EXPECT_EQ(row_text(s, 23), "last");
    EXPECT_EQ(row_text(s, 1), "");
    EXPECT_EQ(s.cursor_row(), 24);
    // The line feed scrolled "last" from row 24 to 23, and the fresh row 24 holds no character, so
    // it does not count as used.
    EXPECT_EQ(s.last_used_row(), 23);
}

TEST(ReportLines, CutAtBlanksAndKeepEveryByte) {
    struct cut_case {
        std::string_view text;
        std::size_t width;
        std::vector<std::string_view> lines;
    };
    // A line is cut behind the last blank that fits, and that blank stays with it, so the pieces
    // joined give the text again. At width 20, "Program Return: Is a" would fit exactly, but the
    // blank after "a" would be character 21, so the cut falls behind "Is ", at 19. The whole text
    // has 30 characters and stays whole at width 30. Empty text still gives one empty line.
    const cut_case cases[] = {
        {"Program Return: Is a directory", 60, {"Program Return: Is a directory"}},
        {"Program Return: Is a directory", 30, {"Program Return: Is a directory"}},
        {"Program Return: Is a directory", 20, {"Program Return: Is ", "a directory"}},
        {"Program Return: Is a directory", 16, {"Program Return: ", "Is a directory"}},
        // A word longer than the line is cut where the line ends.
        {"abcdefghij klm", 4, {"abcd", "efgh", "ij ", "klm"}},
        {"", 10, {""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(report_lines(c.text, c.width), c.lines) << c.text << " in " << c.width;
        for (const auto line : report_lines(c.text, c.width)) EXPECT_LE(line.size(), c.width);
    }
}

// The tracking both the terminal and the Windows console draw from.
TEST(ShownCells, ChangesSinceTheLastBurst) {
    screen model(text_attr{0x07});
    shown_cells shown;
    EXPECT_TRUE(shown.take_clear(model)); // the first burst paints every cell
    EXPECT_FALSE(shown.take_clear(model));
    EXPECT_TRUE(shown.changed_area(model).empty());

    model.move_cursor(10, 3);
    model.write("ab");
    model.move_cursor(5, 7);
    model.write("c");
    // The area is one rectangle around all changes, its edges included: column 5 comes from "c",
    // column 11 from the "b" of "ab", rows 3 and 7 from the two writes.
    const shown_cells::area a = shown.changed_area(model);
    EXPECT_EQ((std::array{a.left, a.top, a.right, a.bottom}), (std::array{5, 3, 11, 7}));
    shown.mark_all(model);
    EXPECT_TRUE(shown.changed_area(model).empty());

    // A blank's foreground cannot be seen; its background can.
    model.set_attribute(text_attr{0x0E});
    model.move_cursor(1, 1);
    model.write(" ");
    EXPECT_FALSE(shown.differs(model, 1, 1));
    model.set_attribute(text_attr{0x1E});
    model.move_cursor(1, 1);
    model.write(" ");
    EXPECT_TRUE(shown.differs(model, 1, 1));

    model.clear();
    // A clear is reported once more, and taking it also brings the shown cells level with the
    // model, so no changed area is left.
    EXPECT_TRUE(shown.take_clear(model));
    EXPECT_TRUE(shown.changed_area(model).empty());
}

TEST(Attribute, ColourAndBackgroundOperationsTouchOnlyTheirBits) {
    struct row {
        std::uint8_t before;
        bool colour;
        unsigned value;
        std::uint8_t after;
    };
    // Setting a colour replaces bits 0 to 3 and bit 7 but keeps the background: 0x9F with red (4)
    // loses bit 7 and becomes 0x14, while 0x8C sets it and turns 0x1F into 0x9C. Setting a
    // background replaces bits 4 to 6 alone and takes three bits of the value: 0x0A counts as 2,
    // so 0x7F becomes 0x2F.
    const row cases[] = {
        {0x07, true, yellow, 0x0E}, {0x17, true, white, 0x1F},  {0x9F, true, red, 0x14},
        {0x1F, true, 0x8C, 0x9C},   {0x07, false, blue, 0x17},  {0x8E, false, light_grey, 0xFE},
        {0x7F, false, 0x0A, 0x2F},  {0x9E, false, black, 0x8E},
    };
    for (const auto& c : cases) {
        const text_attr a{c.before};
        const text_attr b = c.colour ? with_colour(a, c.value) : with_background(a, c.value);
        EXPECT_EQ(b.bits, c.after) << std::hex << int(c.before) << " " << c.value;
    }
}

TEST(Attribute, SettingAColourDropsOnlyThatDefault) {
    text_attr a = terminal_default_attr;
    // Black set outright is no longer the terminal's default background, while the default
    // foreground remains until a colour is set.
    a = with_background(a, black);
    EXPECT_TRUE(a.default_fg);
    EXPECT_FALSE(a.default_bg);
    a = with_colour(a, yellow);
    EXPECT_FALSE(a.default_fg);
}

TEST(TextBackend, UsedRowsOnlyWithoutTrailingBlanksAsUtf8) {
    screen s;
    s.move_cursor(3, 4);
    s.write("\xC9\xCD\xBB   ");
    s.move_cursor(1, 6);
    s.write("\x1b x");
    // The text starts at the first used row, 4, without empty lines for the rows above. Row 5 lies
    // between used rows and stays as an empty line.
    EXPECT_EQ(screen_as_text(s), "  \u2554\u2550\u2557\n\n\u2190 x\n");
    EXPECT_EQ(screen_as_text(screen{}), "");

    // Every byte its glyph, NUL a blank, whatever stands around it.
    screen t;
    t.write(std::string("a\0b\x7f\xff\x01z \0", 9));
    // The blank and the NUL behind "z" are both trimmed as trailing blanks; the NUL between "a"
    // and "b" comes out as a space.
    EXPECT_EQ(screen_as_text(t), "a b\u2302\u00A0\u263Az\n");

    std::string rows;
    // Here the caller picks the rows, so the empty row 5 at the start is kept.
    append_rows_as_text(rows, s, 5, 6);
    EXPECT_EQ(rows, "\n\u2190 x\n");
}
