#include "driver/usage.hpp"

#include "console/ending.hpp"
#include "driver/command_as_typed.hpp"
#include "driver/help_text.hpp"
#include "driver/placed_text.hpp"

namespace quendix {
namespace {

void draw_usage(console& con) {
    write_at(con, light_green, 20, 12, "Usage: ");
    write_at(con, light_cyan, 22, 13, usage_form);
    write_at(con, light_blue, 22, 14, "For example: ");
    // No cursor move here: the example goes on behind "For example: " on row 14.
    con.set_text_colour(white);
    con.write_text(usage_example);
    write_at(con, light_cyan, 12, 16, "The arguements can be in any order, you do not need both,");
    write_at(con, light_cyan, 12, 17,
             "you may use only the security level or only the time left or both");
}

} // namespace

void show_usage(console& con, text_attr startup_attribute) {
    draw_usage(con);
    end_run(con, startup_attribute, 1);
}

void show_help(console& con, text_attr startup_attribute) {
    draw_usage(con);
    write_at(con, light_green, 12, 18, "Options: ");
    con.set_text_colour(white);
    con.write_text(options_list);
    write_at(con, light_cyan, 21, 19, more_help);
    end_run(con, startup_attribute, 0);
}

} // namespace quendix
