#include "userfile/update_user_info.hpp"

#include "console/ending.hpp"
#include "userfile/dos_text_writer.hpp"
#include "userfile/file_failure.hpp"
#include "userfile/file_system.hpp"
#include "userfile/line_reader.hpp"

#include <string>

namespace quendix {
namespace {

constexpr int lines_in_user_file = 18;
constexpr int time_left_line = 8;
constexpr int security_level_line = 12;

void show_change(console& con, int row, std::string_view old_label, std::string_view old_value,
                 std::string_view new_label, std::string_view new_value) {
    con.move_cursor(20, row);
    con.set_text_colour(light_cyan);
    con.write_text(old_label);
    con.set_text_colour(white);
    con.write_text(old_value);
    con.set_text_colour(light_cyan);
    con.move_cursor(20, row + 1);
    con.write_text(new_label);
    con.set_text_colour(white);
    con.write_text(new_value);
    con.write_text("\n");
}

[[noreturn]] void abort_short_file(console& con, text_attr startup_attribute, const char* name,
                                   int lines_read) {
    con.begin_failure_text();
    con.set_text_colour(light_red);
    con.write_text("Unexpected end of file\n");
    con.set_text_colour(yellow);
    con.write_text(name);
    con.write_text(" ");
    con.set_text_colour(light_red);
    con.write_text("should have ");
    con.set_text_colour(white);
    con.write_text("18 ");
    con.set_text_colour(light_red);
    con.write_text("lines, I only counted ");
    con.set_text_colour(white);
    con.write_text(std::to_string(lines_read));
    con.write_text("\n");
    failure_ending(con, startup_attribute);
}

} // namespace

void update_user_info(console& con, text_attr startup_attribute, const user_file_names& names,
                      std::string_view security_level, std::string_view time_left) {
    const fs::file_handle in = fs::open_user_file(names.user_file);
    if (in == fs::no_file)
        abort_on_file(con, startup_attribute, "Cannot open ", names.user_file, fs::last_error());

    const fs::file_handle out = fs::open_new_file(names.new_file, in);
    if (out == fs::no_file) {
        const int error = fs::last_error();
        fs::close_file(in);
        abort_on_file(con, startup_attribute, "Cannot open ", names.new_file, error);
    }

    dos_line_reader reader(in);
    dos_text_writer writer(out);
    std::string line;
    for (int number = 1; number <= lines_in_user_file; ++number) {
        const auto got = reader.read_line(line);
        if (got != dos_line_reader::outcome::line) {
            writer.close_quietly();
            fs::close_file(in);
            if (got == dos_line_reader::outcome::error)
                abort_on_file(con, startup_attribute, "Cannot read ", names.user_file,
                              reader.error());
            abort_short_file(con, startup_attribute, names.user_file, number - 1);
        }
        bool written;
        if (number == security_level_line && !security_level.empty()) {
            show_change(con, 12, "Old Security Level: ", line,
                        "New Security Level: ", security_level);
            written = writer.write(security_level) && writer.write("\n");
        } else if (number == time_left_line && !time_left.empty()) {
            show_change(con, 14, "Old Time Left: ", line, "New Time Left: ", time_left);
            written = writer.write(time_left) && writer.write("\n");
        } else {
            written = writer.write(line);
        }
        if (!written) {
            writer.close_quietly();
            fs::close_file(in);
            abort_on_file(con, startup_attribute, "Cannot write ", names.new_file, writer.error());
        }
    }
    fs::close_file(in);
    if (!writer.finish())
        abort_on_file(con, startup_attribute, "Cannot write ", names.new_file, writer.error());
}

} // namespace quendix
