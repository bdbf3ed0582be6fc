#include "driver/other_run.hpp"

#include "console/failure_text.hpp"

#include <string>

namespace quendix {
namespace {

constexpr int waiting_column = 20;
constexpr int waiting_row = 12;
constexpr std::string_view changed_by_another_run = " is being changed by another run";

} // namespace

void show_waiting_line(console& con, std::string_view user_file) {
    const text_attr before = con.text_attribute();
    con.move_cursor(waiting_column, waiting_row);
    con.set_text_colour(yellow);
    con.write_text(user_file);
    con.set_text_colour(white);
    con.write_text(changed_by_another_run);
    con.write_text(", waiting");
    con.set_text_attribute(before);
    con.show_so_far();
}

void blank_waiting_line(console& con) {
    const text_attr before = con.text_attribute();
    con.move_cursor(1, waiting_row);
    con.set_text_background(black);
    con.write_text(std::string(screen_columns, ' '));
    con.set_text_attribute(before);
}

void abort_on_other_run(console& con, text_attr startup_attribute, std::string_view user_file) {
    end_with_failure(
        con, startup_attribute,
        {{yellow, user_file}, {white, changed_by_another_run}, {white, "\n"}, program_aborting});
}

} // namespace quendix
