/*
 * Takes the user file through dos_line_reader as the update does, keeps only the beginnings of the
 * settable lines, closes the file, and then draws their rows and ends the run with status 0. A
 * failure while reading closes the file before the abort call, because that call does not come
 * back. The loop ends with the last counted line, so whatever stands behind it has no effect.
 */
#include "userfile/show_user_info.hpp"

#include "console/ending.hpp"
#include "userfile/file_failure.hpp"
#include "userfile/file_system.hpp"
#include "userfile/line_reader.hpp"
#include "userfile/settable_lines.hpp"
#include "userfile/value_rows.hpp"

#include <array>
#include <string>

namespace quendix {

void show_user_info(console& con, text_attr startup_attribute, const user_file_names& names) {
    const file_handle in = fs::open_user_file(names.user_file, names.backup);
    if (in == no_file)
        abort_on_file(con, startup_attribute, "Cannot open ", names.user_file, fs::last_error());

    dos_line_reader reader(in);
    std::string_view piece;
    // The beginning of each settable line, as much as its row can show.
    std::array<std::string, settable_lines.size()> values;
    for (int number = 1; number <= lines_in_user_file; ++number) {
        const settable_line* settable = settable_line_at(number);
        std::string* value = settable ? &values[static_cast<std::size_t>(settable->kind)] : nullptr;
        for (;;) {
            const auto got = reader.read_piece(piece);
            if (got == dos_line_reader::outcome::error) {
                fs::close_file(in);
                abort_on_file(con, startup_attribute, "Cannot read ", names.user_file,
                              reader.error());
            }
            if (got == dos_line_reader::outcome::end_of_data) {
                fs::close_file(in);
                abort_short_file(con, startup_attribute, names.user_file, number - 1);
            }
            // Once the row's share is kept, further pieces are read only to reach the line feed.
            // The count is an upper limit, so a shorter piece is appended whole.
            if (value != nullptr && value->size() < shown_at_most)
                value->append(piece, 0, shown_at_most - value->size());
            if (got == dos_line_reader::outcome::line_ended) break;
        }
    }
    fs::close_file(in);

    // Shown only once the file is known to be whole, so that a short file
    // shows nothing but its message.
    for (const settable_line& line : settable_lines)
        show_value_row(con, line.report_row, "", line.label,
                       values[static_cast<std::size_t>(line.kind)]);
    end_run(con, startup_attribute, 0);
}

} // namespace quendix
