#include "userfile/update_user_info.hpp"

#include "console/ending.hpp"
#include "userfile/dos_text_writer.hpp"
#include "userfile/file_failure.hpp"
#include "userfile/file_system.hpp"
#include "userfile/line_reader.hpp"
#include "userfile/value_rows.hpp"

#include <string>

namespace quendix {
namespace {

// "Old <label>: " and the old value, on the row above "New <label>: " and
// the new one.
void show_change(console& con, const settable_line& line, std::string_view old_value,
                 std::string_view new_value) {
    show_value_row(con, line.report_row, "Old ", line.label, old_value);
    con.set_text_colour(light_cyan);
    con.move_cursor(value_column, line.report_row + 1);
    con.write_text("New ");
    con.write_text(line.label);
    con.write_text(": ");
    con.set_text_colour(white);
    con.write_text(new_value);
    con.write_text("\n");
}

} // namespace

void update_user_info(console& con, text_attr startup_attribute, const user_file_names& names,
                      const new_values& values, file_handle user_file, file_handle new_file) {
    dos_line_reader reader(user_file);
    // The writer closes a handle of its own: the new file itself stays open,
    // with its lock, until it is installed. Any failure's ending removes it.
    dos_text_writer writer(fs::duplicate(new_file));
    std::string_view piece;
    // The beginning of a replaced line, as much as its report can show.
    std::string old_value;
    for (int number = 1; number <= lines_in_user_file; ++number) {
        const settable_line* settable = settable_line_at(number);
        const std::string_view new_value = settable ? values[settable->kind] : std::string_view();
        old_value.clear();
        // A line goes over piece by piece, so that none is held whole.
        for (;;) {
            const auto got = reader.read_piece(piece);
            if (got == dos_line_reader::outcome::error)
                abort_on_file(con, startup_attribute, "Cannot read ", names.user_file,
                              reader.error());
            if (got == dos_line_reader::outcome::end_of_data)
                abort_short_file(con, startup_attribute, names.user_file, number - 1);
            if (new_value.empty()) {
                if (!writer.write(piece))
                    abort_on_file(con, startup_attribute, "Cannot write ", names.new_file,
                                  writer.error());
            } else if (old_value.size() < shown_at_most) {
                old_value.append(piece, 0, shown_at_most - old_value.size());
            }
            if (got == dos_line_reader::outcome::line_ended) break;
        }
        if (new_value.empty()) continue;
        show_change(con, *settable, old_value, new_value);
        if (!writer.write(new_value) || !writer.write("\n"))
            abort_on_file(con, startup_attribute, "Cannot write ", names.new_file, writer.error());
    }
    if (!writer.finish())
        abort_on_file(con, startup_attribute, "Cannot write ", names.new_file, writer.error());
}

} // namespace quendix
