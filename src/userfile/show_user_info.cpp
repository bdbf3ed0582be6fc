#include "userfile/show_user_info.hpp"

#include "console/ending.hpp"
#include "userfile/file_failure.hpp"
#include "userfile/file_system.hpp"
#include "userfile/settable_lines.hpp"
#include "userfile/user_file_walk.hpp"
#include "userfile/value_rows.hpp"

#include <array>
#include <string>

namespace quendix {

void show_user_info(console& con, text_attr startup_attribute, const user_file_names& names) {
    const file_handle in = fs::open_user_file(names.user_file, names.backup);
    if (in == no_file)
        abort_on_file(con, startup_attribute, "Cannot open ", names.user_file, last_error_number());

    // The beginning of each settable line, as much as its row can show.
    std::array<std::string, settable_lines.size()> values;
    walk_user_file(
        con, startup_attribute, names.user_file, in, [](const settable_line*, std::string_view) {},
        [&](const settable_line& line, std::string_view beginning) {
            values[static_cast<std::size_t>(line.kind)] = beginning;
        },
        [&] { fs::close_file(in); });
    fs::close_file(in);

    // Shown only once the file is known to be whole, so that a short file
    // shows nothing but its message.
    for (const settable_line& line : settable_lines)
        show_value_row(con, line.report_row, "", line.label,
                       values[static_cast<std::size_t>(line.kind)]);
    end_run(con, startup_attribute, 0);
}

} // namespace quendix
