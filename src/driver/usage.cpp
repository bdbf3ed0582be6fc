#include "driver/usage.hpp"

#include "console/ending.hpp"

namespace quendix {

void show_usage(console& con, text_attr startup_attribute) {
    con.move_cursor(20, 12);
    con.set_text_colour(light_green);
    con.write_text("Usage: ");
    con.move_cursor(22, 13);
    con.set_text_colour(light_cyan);
    con.write_text("QUENDIX <new security> <time left>");
    con.move_cursor(22, 14);
    con.set_text_colour(light_blue);
    con.write_text("For example: ");
    con.set_text_colour(white);
    con.write_text("QUENDIX V-SYSOP 45");
    con.move_cursor(12, 16);
    con.set_text_colour(light_cyan);
    con.write_text("The arguements can be in any order, you do not need both,");
    con.move_cursor(12, 17);
    con.write_text("you may use only the security level or only the time left or both");
    failure_ending(con, startup_attribute);
}

} // namespace quendix
