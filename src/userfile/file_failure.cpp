#include "userfile/file_failure.hpp"

#include "console/failure_text.hpp"
#include "userfile/settable_lines.hpp"

#include <string>

namespace quendix {

void abort_on_file(console& con, text_attr startup_attribute, std::string_view what,
                   std::string_view name, int error_number) {
    end_with_failure(
        con, startup_attribute,
        {{white, what}, {yellow, name}, {yellow, "\n"}, system_report, program_aborting},
        error_number);
}

void abort_short_file(console& con, text_attr startup_attribute, const char* name, int lines_read) {
    end_with_failure(con, startup_attribute,
                     {{light_red, "Unexpected end of file\n"},
                      {yellow, name},
                      {yellow, " "},
                      {light_red, "should have "},
                      {white, std::to_string(lines_in_user_file) + " "},
                      {light_red, "lines, I only counted "},
                      {white, std::to_string(lines_read) + "\n"}});
}

void abort_on_held_file(console& con, text_attr startup_attribute, std::string_view user_file) {
    end_with_failure(
        con, startup_attribute,
        {{yellow, user_file}, {white, " is held open by another program\n"}, program_aborting});
}

void abort_on_changed_file(console& con, text_attr startup_attribute, std::string_view name) {
    end_with_failure(
        con, startup_attribute,
        {{yellow, name}, {white, " was changed by another program meanwhile\n"}, program_aborting});
}

} // namespace quendix
