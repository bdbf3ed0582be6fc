#include "userfile/update_user_info.hpp"

#include "console/ending.hpp"
#include "userfile/dos_text_writer.hpp"
#include "userfile/file_failure.hpp"
#include "userfile/file_system.hpp"
#include "userfile/user_file_walk.hpp"
#include "userfile/value_rows.hpp"

#include <string>

namespace quendix {
namespace {

// "Old <label>: " and the old value, on the row above "New <label>: " and
// the new one, which the arguments keep short enough for its row.
void show_change(console& con, const settable_line& line, std::string_view old_value,
                 std::string_view new_value) {
    show_value_row(con, line.report_row, "Old ", line.label, old_value);
    show_value_row(con, line.report_row + 1, "New ", line.label, new_value);
    con.write_text("\n");
}
constexpr bool new_values_fit_their_rows() {
    for (const settable_line& line : settable_lines)
        if (line.size_limit > value_room("New ", line.label)) return false;
    return true;
}
static_assert(new_values_fit_their_rows());

} // namespace

void update_user_info(console& con, text_attr startup_attribute, const user_file_names& names,
                      const new_values& values, file_handle user_file, file_handle new_file) {
    // The writer closes a handle of its own: the new file itself stays open,
    // with its lock, until it is installed. Any failure's ending removes it.
    dos_text_writer writer(fs::duplicate(new_file));
    const auto fail_to_write = [&] {
        abort_on_file(con, startup_attribute, "Cannot write ", names.new_file, writer.error());
    };
    // A line to be replaced is held back; every other one is copied a chunk
    // at a time as it comes.
    walk_user_file(
        con, startup_attribute, names.user_file, user_file,
        [&](const settable_line* settable, std::string_view chunk) {
            if (settable != nullptr && !values[settable->kind].empty()) return;
            if (!writer.write(chunk)) fail_to_write();
        },
        [&](const settable_line& line, std::string_view old_value) {
            const std::string_view new_value = values[line.kind];
            if (new_value.empty()) return;
            show_change(con, line, old_value, new_value);
            if (!writer.write(new_value) || !writer.write("\n")) fail_to_write();
        },
        // The failure's ending removes the new file.
        [] {});
    if (!writer.close_forced_to_disk())
        abort_on_file(con, startup_attribute, "Cannot write ", names.new_file, writer.error());
}

} // namespace quendix
