#include "driver/usage.hpp"

#include "console/ending.hpp"
#include "driver/command_as_typed.hpp"
#include "driver/placed_text.hpp"

namespace quendix {

void show_usage(console& con, text_attr startup_attribute, int status) {
    write_at(con, light_green, 20, 12, "Usage: ");
    write_at(con, light_cyan, 22, 13, usage_form);
    write_at(con, light_blue, 22, 14, "For example: ");
    con.set_text_colour(white);
    con.write_text(usage_example);
    write_at(con, light_cyan, 12, 16, "The arguements can be in any order, you do not need both,");
    write_at(con, light_cyan, 12, 17,
             "you may use only the security level or only the time left or both");
    end_run(con, startup_attribute, status);
}

} // namespace quendix
