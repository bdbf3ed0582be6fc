#include "support/expected_screen.hpp"

#include "support/command_under_test.hpp"
#include "support/utf8.hpp"

#include <stdexcept>

namespace quendix::testing {
namespace {

constexpr int columns = 80;
constexpr int rows = 25;
// Where every report and failure text starts.
constexpr int text_column = 20;

} // namespace

expected_screen::expected_screen() : cells_(columns * rows) {
    const std::u32string rule(38, U'═');
    const std::u32string middle = U"║" + std::u32string(38, U' ') + U"║";
    put(20, 5, U"╔" + rule + U"╗", colour::light_blue);
    // These rows are written with the blanks between the sides, columns 20 to 59, so the banner's
    // texts must come after them or be wiped out.
    for (int row = 6; row <= 9; ++row) put(20, row, middle, colour::light_blue);
    put(20, 10, U"╚" + rule + U"╝", colour::light_blue);
    put(30, 6, U"Quendix", colour::yellow);
    put(34, 7, U"version 1.1", colour::cyan);
    put(31, 8, U"by the Quendix developers", colour::white);
    put(25, 9, U"Quendix Home BBS  555-0142", colour::light_green);
}

expected_screen::cell& expected_screen::cell_at(int column, int row) {
    // Positions count from 1: (1, 1) is index 0 and (80, 25) is 24 * 80 + 79 = 1999, the last
    // cell. Without the column check, column 81 would quietly land on the next row.
    if (row < 1 || row > rows || column < 1 || column > columns)
        throw std::logic_error("a cell outside the screen");
    return cells_[static_cast<std::size_t>((row - 1) * columns + column - 1)];
}

const expected_screen::cell& expected_screen::at(int column, int row) const {
    return const_cast<expected_screen*>(this)->cell_at(column, row);
}

expected_screen& expected_screen::put(int column, int row, std::u32string_view text, colour fg) {
    // The right edge is checked before a cell is written, so text that is too wide changes
    // nothing. At column 80 one character gives 79 + 1 = 80 and fits; two give 81 and throw.
    if (column - 1 + static_cast<int>(text.size()) > columns)
        throw std::logic_error("text placed outside the screen");
    for (std::size_t i = 0; i < text.size(); ++i)
        cell_at(column + static_cast<int>(i), row) = cell{text[i], fg};
    return *this;
}

expected_screen& expected_screen::put(int column, int row, const std::vector<fragment>& fragments) {
    for (const fragment& p : fragments) {
        put(column, row, p.text, p.fg);
        column += static_cast<int>(p.text.size());
    }
    return *this;
}

expected_screen& expected_screen::put(int column, int row, std::u32string_view text) {
    // The colour does not last: the loop below clears it. Going through the coloured put keeps its
    // bounds checks.
    put(column, row, text, colour::black);
    for (std::size_t i = 0; i < text.size(); ++i)
        cell_at(column + static_cast<int>(i), row).fg.reset();
    return *this;
}

std::string expected_screen::plain() const {
    const auto length = [&](int row) {
        int last = 0;
        for (int column = 1; column <= columns; ++column)
            if (at(column, row).ch != U' ') last = column;
        return last;
    };
    // Blank rows are dropped above and below the text but kept inside it. On a blank screen first
    // runs to 26, so the second loop stops at once and the result is empty.
    int first = 1;
    while (first <= rows && length(first) == 0) ++first;
    int last = rows;
    while (last >= first && length(last) == 0) --last;
    std::string out;
    for (int row = first; row <= last; ++row) {
        for (int column = 1; column <= length(row); ++column) append_utf8(out, at(column, row).ch);
        out += '\n';
    }
    return out;
}

std::u32string shown(std::string_view text) {
    std::u32string out;
    for (const char c : text) {
        if (c == '\t')
            out += U'○';
        else if (c == '\0')
            out += U' ';
        else
            out += static_cast<char32_t>(static_cast<unsigned char>(c));
    }
    return out;
}

void put_usage(expected_screen& screen) {
    // The command as it is typed: lower case where names are case-sensitive.
    const std::u32string command = windows_build() || dos_build() ? U"QUENDIX" : U"quendix";
    screen.put(20, 12, U"Usage: ", colour::light_green)
        .put(22, 13, command + U" <new security> <time left>", colour::light_cyan)
        .put(22, 14,
             {{U"For example: ", colour::light_blue}, {command + U" V-SYSOP 45", colour::white}})
        .put(12, 16, U"The arguements can be in any order, you do not need both,",
             colour::light_cyan)
        .put(12, 17, U"you may use only the security level or only the time left or both",
             colour::light_cyan);
}

void put_options(expected_screen& screen) {
    // Help is asked for on Windows and DOS as their commands are, and the
    // manual is the README.txt or README.TXT beside the program.
    const bool windows = windows_build() || dos_build();
    screen
        .put(12, 18,
             {{U"Options: ", colour::light_green},
              {windows ? U"--security=LEVEL --time=MINUTES --show --version /? --;"
                       : U"--security=LEVEL --time=MINUTES --show --version --help --;",
               colour::white}})
        .put(21, 19,
             dos_build()       ? U"see README.TXT"
             : windows_build() ? U"see README.txt"
                               : U"see quendix(1)",
             colour::light_cyan);
}

void put_shown_values(expected_screen& screen, std::u32string_view security_level,
                      std::u32string_view time_left) {
    screen
        .put(20, 12,
             {{U"Security Level: ", colour::light_cyan},
              {std::u32string(security_level), colour::white}})
        .put(20, 14,
             {{U"Time Left: ", colour::light_cyan}, {std::u32string(time_left), colour::white}});
}

void put_report(expected_screen& screen, const set_line& line, std::u32string_view old_value,
                std::u32string_view new_value) {
    const std::u32string label(line.label);
    screen.put(text_column, line.report_row,
               {{U"Old " + label + U": ", colour::light_cyan},
                {std::u32string(old_value), colour::white}});
    screen.put(text_column, line.report_row + 1,
               {{U"New " + label + U": ", colour::light_cyan},
                {std::u32string(new_value), colour::white}});
}

void put_reports(expected_screen& screen, const std::vector<std::string>& old_lines,
                 const run_values& new_values) {
    // line.value points to a member of run_values, and a value left empty gets no report. Line
    // numbers count from 1; at throws if old_lines is too short for a value that is set.
    for (const set_line& line : set_lines)
        if (!(new_values.*line.value).empty())
            put_report(screen, line,
                       shown(old_lines.at(static_cast<std::size_t>(line.line_number - 1))),
                       shown(new_values.*line.value));
}

void put_time_left_report(expected_screen& screen, std::u32string_view old_value,
                          std::u32string_view new_value) {
    put_report(screen, set_line_of(&run_values::time_left), old_value, new_value);
}

void put_security_level_report(expected_screen& screen, std::u32string_view old_value,
                               std::u32string_view new_value) {
    put_report(screen, set_line_of(&run_values::security_level), old_value, new_value);
}

void put_all_done(expected_screen& screen) {
    screen.put(35, 20, U"All Done!", colour::light_cyan);
}

expected_screen completed_run_screen(const run_values& values,
                                     const std::vector<std::string>& old_lines) {
    expected_screen screen;
    put_reports(screen, old_lines, values);
    put_all_done(screen);
    return screen;
}

expected_screen typical_run_screen() {
    return completed_run_screen(typical_values);
}

void put_failure_lines(expected_screen& screen, int lowest_row,
                       const std::vector<std::vector<fragment>>& lines) {
    int row = lowest_row + 2;
    for (const auto& line : lines) screen.put(text_column, row++, line);
}

void put_failure_text(expected_screen& screen, int lowest_row,
                      const std::vector<std::u32string>& lines) {
    int row = lowest_row + 2;
    for (const auto& line : lines) screen.put(text_column, row++, line);
}

// The banner's frame ends on row 10.
constexpr int banner_bottom = 10;

void put_refusal(expected_screen& screen, std::u32string_view message) {
    put_failure_lines(
        screen, banner_bottom,
        {{{std::u32string(message), colour::white}}, {{U"Program Aborting", colour::light_red}}});
}

void put_missing_user_file(expected_screen& screen) {
    put_failure_lines(
        screen, banner_bottom,
        {{{U"USERINFO.DAT ", colour::yellow}, {U"must be in the current directory", colour::white}},
         {{U"Program Aborting", colour::light_red}}});
}

void put_file_failure(expected_screen& screen, int lowest_row, std::u32string_view what,
                      std::string_view name, std::u32string_view report) {
    std::vector<std::vector<fragment>> lines = {
        {{std::u32string(what), colour::white}, {shown(name), colour::yellow}}};
    if (!report.empty()) lines.push_back({{std::u32string(report), colour::light_red}});
    lines.push_back({{U"Program Aborting", colour::light_red}});
    put_failure_lines(screen, lowest_row, lines);
}

void put_file_failure_at_banner(expected_screen& screen, std::u32string_view what_and_name) {
    // Splits after the last space: in "Cannot open USERINFO.DAT" that is index 11, so the name
    // starts at 12. With no space, npos + 1 wraps to 0 and the whole text is the name.
    const std::size_t cut = what_and_name.rfind(U' ') + 1;
    std::string name;
    for (const char32_t c : what_and_name.substr(cut)) name += static_cast<char>(c);
    put_file_failure(screen, banner_bottom, what_and_name.substr(0, cut), name);
}

void put_short_file(expected_screen& screen, int lowest_row, std::string_view user_file,
                    int count) {
    // With USERINFO.DAT and a two-digit count the second line ends at column 71; a name of more
    // than 21 characters would pass column 80 and throw.
    put_failure_lines(screen, lowest_row,
                      {{{U"Unexpected end of file", colour::light_red}},
                       {{shown(user_file) + U" ", colour::yellow},
                        {U"should have ", colour::light_red},
                        {U"18 ", colour::white},
                        {U"lines, I only counted ", colour::light_red},
                        {shown(std::to_string(count)), colour::white}}});
}

void put_short_file_at_banner(expected_screen& screen, std::string_view user_file, int count) {
    put_short_file(screen, banner_bottom, user_file, count);
}

void put_other_run_at_banner(expected_screen& screen, std::string_view user_file) {
    put_failure_lines(
        screen, banner_bottom,
        {{{shown(user_file), colour::yellow}, {U" is being changed by another run", colour::white}},
         {{U"Program Aborting", colour::light_red}}});
}

} // namespace quendix::testing
