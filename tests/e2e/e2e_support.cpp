/*
 * Builds the screens and file contents that the end-to-end tests compare real runs against. An
 * expected_screen starts as a blank 80 by 25 grid with the banner drawn in; the put_ functions
 * overlay messages on it, and plain() turns it into the UTF-8 text matched against a run's
 * standard output. Messages have fixed places, so a test composes a screen by calling several of
 * them in turn. The rest derives expected user files from the sample file and handles permission
 * bits and the umask.
 */
#include "e2e/e2e_support.hpp"

#include "support/command_under_test.hpp"
#include "support/utf8.hpp"

#include <cstdio>
#include <stdexcept>
#include <sys/stat.h>

namespace quendix::e2e {

using testing::append_utf8;

expected_screen::expected_screen() : rows_(25, std::u32string(80, U' ')) {
    // 38 plus the two border characters makes a box 40 wide, in columns 20 to 59. The sides go in
    // before the wording, because their blank middle would overwrite it.
    const std::u32string rule(38, U'═');
    const std::u32string middle = U"║" + std::u32string(38, U' ') + U"║";
    put(20, 5, U"╔" + rule + U"╗");
    for (int row = 6; row <= 9; ++row) put(20, row, middle);
    put(20, 10, U"╚" + rule + U"╝");
    put(30, 6, U"Quendix");
    put(34, 7, U"version 1.1");
    put(31, 8, U"by the Quendix developers");
    put(25, 9, U"Quendix Home BBS  555-0142");
}

// Column and row count from 1. Text replaces as many cells as it is long, so a row stays 80 wide.
// Two characters at column 79 just fit (78 + 2 = 80); a third throws.
expected_screen& expected_screen::put(int column, int row, std::u32string_view text) {
    if (row < 1 || row > 25 || column < 1 || column - 1 + text.size() > 80)
        throw std::logic_error("text placed outside the screen");
    rows_[row - 1].replace(column - 1, text.size(), text);
    return *this;
}

// Drops blank rows above and below the content and the spaces that end a row, but keeps
// indentation and inner blank rows, which become bare newlines. A wholly blank grid gives an empty
// string.
std::string expected_screen::plain() const {
    const auto blank = [](const std::u32string& row) {
        return row.find_first_not_of(U' ') == std::u32string::npos;
    };
    std::size_t first = 0;
    while (first < rows_.size() && blank(rows_[first])) ++first;
    std::size_t end = rows_.size();
    while (end > first && blank(rows_[end - 1])) --end;
    std::string out;
    for (std::size_t row = first; row < end; ++row) {
        const std::u32string& text = rows_[row];
        const std::size_t last = text.find_last_not_of(U' ');
        if (last != std::u32string::npos)
            for (std::size_t i = 0; i <= last; ++i) append_utf8(out, text[i]);
        out += '\n';
    }
    return out;
}

void put_time_left_report(expected_screen& screen, std::u32string_view old_value,
                          std::u32string_view new_value) {
    screen.put(20, 14, U"Old Time Left: " + std::u32string(old_value));
    screen.put(20, 15, U"New Time Left: " + std::u32string(new_value));
}

// Uses rows 12 and 13, leaving 14 and 15 to the time left report, so both fit on one screen in
// either order.
void put_security_level_report(expected_screen& screen, std::u32string_view old_value,
                               std::u32string_view new_value) {
    screen.put(20, 12, U"Old Security Level: " + std::u32string(old_value));
    screen.put(20, 13, U"New Security Level: " + std::u32string(new_value));
}

void put_all_done(expected_screen& screen) {
    screen.put(35, 20, U"All Done!");
}

void put_usage(expected_screen& screen) {
    // The command as it is typed: lower case where names are case-sensitive.
    const std::u32string command = testing::windows_build() ? U"QUENDIX" : U"quendix";
    screen.put(20, 12, U"Usage:")
        .put(22, 13, command + U" <new security> <time left>")
        .put(22, 14, U"For example: " + command + U" V-SYSOP 45")
        .put(12, 16, U"The arguements can be in any order, you do not need both,")
        .put(12, 17, U"you may use only the security level or only the time left or both");
}

// Continues below the usage text, which ends at row 17. The longer option line has 68 characters
// and so ends at column 79.
void put_options(expected_screen& screen) {
    if (testing::windows_build())
        screen.put(12, 18, U"Options: --security=LEVEL --time=MINUTES --show --version /? --;")
            .put(21, 19, U"see README.txt");
    else
        screen.put(12, 18, U"Options: --security=LEVEL --time=MINUTES --show --version --help --;")
            .put(21, 19, U"see quendix(1)");
}

void put_shown_values(expected_screen& screen, std::u32string_view security_level,
                      std::u32string_view time_left) {
    screen.put(20, 12, U"Security Level: " + std::u32string(security_level));
    screen.put(20, 14, U"Time Left: " + std::u32string(time_left));
}

void put_failure_text(expected_screen& screen, int lowest_row,
                      const std::vector<std::u32string>& lines) {
    // Leaves one blank row: after a banner ending at row 10 the first line lands on row 12.
    int row = lowest_row + 2;
    for (const auto& line : lines) screen.put(20, row++, line);
}

void put_short_file_at_banner(expected_screen& screen, std::string_view user_file, int count) {
    put_failure_text(screen, 10,
                     {U"Unexpected end of file", shown(user_file) +
                                                     U" should have 18 lines, I only counted " +
                                                     shown(std::to_string(count))});
}

void put_file_failure_at_banner(expected_screen& screen, std::u32string_view what_and_name) {
    put_failure_text(screen, 10, {std::u32string(what_and_name), U"Program Aborting"});
}

void put_other_run_at_banner(expected_screen& screen, std::string_view user_file) {
    put_failure_text(screen, 10,
                     {shown(user_file) + U" is being changed by another run", U"Program Aborting"});
}

// Maps one byte to one cell, so a multi-byte UTF-8 character would become several.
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

std::vector<std::string> numbered_lines(int first, int last) {
    std::vector<std::string> lines;
    for (int i = first; i <= last; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "line %02d", i);
        lines.emplace_back(text);
    }
    return lines;
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> sample_lines() {
    const std::string text = testing::example("USERINFO.DAT");
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start != text.size() || lines.size() != 18 || lines[7] != "30" || lines[11] != "V-USER")
        throw std::runtime_error("examples/USERINFO.DAT is not the expected sample");
    return lines;
}

std::string typical_result() {
    std::vector<std::string> lines = sample_lines();
    lines[7] = "45";
    lines[11] = "V-SYSOP";
    return testing::dos_lines(lines);
}

// Looks at a symbolic link itself, not its target. The -1 for a failed lookup cannot equal a real
// mode.
int mode_of(const testing::scratch_dir& dir, const std::string& name) {
    struct stat st {};
    if (lstat((dir / name).c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

// The umask belongs to the whole process and is inherited by the commands it starts, so the old
// one must come back before the next test.
scoped_umask::scoped_umask(mode_t mask) : old_(umask(mask)) {}
scoped_umask::~scoped_umask() {
    umask(old_);
}

} // namespace quendix::e2e
