#include "userfile/file_failure.hpp"

#include "console/ending.hpp"
#include "userfile/settable_lines.hpp"

#include <string>

namespace quendix {

void abort_on_file(console& con, text_attr startup_attribute, std::string_view what,
                   std::string_view name, int error_number) {
    con.begin_failure_text();
    con.set_text_colour(white);
    con.write_text(what);
    con.set_text_colour(yellow);
    con.write_text(name);
    con.write_text("\n");
    con.set_text_colour(light_red);
    con.report_system_error(error_number);
    con.write_text("Program Aborting\n");
    failure_ending(con, startup_attribute);
}

void abort_short_file(console& con, text_attr startup_attribute, const char* name, int lines_read) {
    con.begin_failure_text();
    con.set_text_colour(light_red);
    con.write_text("Unexpected end of file\n");
    con.set_text_colour(yellow);
    con.write_text(name);
    con.write_text(" ");
    con.set_text_colour(light_red);
    con.write_text("should have ");
    con.set_text_colour(white);
    con.write_text(std::to_string(lines_in_user_file) + " ");
    con.set_text_colour(light_red);
    con.write_text("lines, I only counted ");
    con.set_text_colour(white);
    con.write_text(std::to_string(lines_read));
    con.write_text("\n");
    failure_ending(con, startup_attribute);
}

void abort_on_other_run(console& con, text_attr startup_attribute, std::string_view user_file) {
    con.begin_failure_text();
    con.set_text_colour(yellow);
    con.write_text(user_file);
    con.set_text_colour(white);
    con.write_text(" is being changed by another run\n");
    con.set_text_colour(light_red);
    con.write_text("Program Aborting\n");
    failure_ending(con, startup_attribute);
}

void abort_on_held_file(console& con, text_attr startup_attribute, std::string_view user_file) {
    con.begin_failure_text();
    con.set_text_colour(yellow);
    con.write_text(user_file);
    con.set_text_colour(white);
    con.write_text(" is held open by another program\n");
    con.set_text_colour(light_red);
    con.write_text("Program Aborting\n");
    failure_ending(con, startup_attribute);
}

void abort_on_changed_file(console& con, text_attr startup_attribute, std::string_view name) {
    con.begin_failure_text();
    con.set_text_colour(yellow);
    con.write_text(name);
    con.set_text_colour(white);
    con.write_text(" was changed by another program meanwhile\n");
    con.set_text_colour(light_red);
    con.write_text("Program Aborting\n");
    failure_ending(con, startup_attribute);
}

} // namespace quendix
