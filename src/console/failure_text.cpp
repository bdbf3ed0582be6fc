#include "console/failure_text.hpp"

#include "console/ending.hpp"

namespace quendix {

void end_with_failure(console& con, text_attr startup_attribute,
                      std::initializer_list<failure_fragment> text, int error_number) {
    con.begin_failure_text();
    for (const failure_fragment& fragment : text) {
        con.set_text_colour(fragment.colour_of_text);
        if (fragment.system_report)
            con.report_system_error(error_number);
        else
            con.write_text(fragment.text);
    }
    failure_ending(con, startup_attribute);
}

} // namespace quendix
