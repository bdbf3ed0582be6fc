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

file_handle update_user_info(console& con, text_attr startup_attribute,
                             const user_file_names& names, const new_values& values) {
    const file_handle in = fs::open_user_file(names.user_file, names.backup);
    if (in == no_file)
        abort_on_file(con, startup_attribute, "Cannot open ", names.user_file, fs::last_error());

    const file_handle out = fs::open_new_file(names.new_file, in);
    if (out == no_file) {
        const int error = fs::last_error();
        fs::close_file(in);
        abort_on_file(con, startup_attribute, "Cannot open ", names.new_file, error);
    }

    dos_text_writer writer(out);
    // The new file keeps whole lines only, whatever stops the copy. Where a
    // write failed it goes: a partial copy is of no use, and as the disk
    // filled up it keeps the space from everyone.
    const auto close_both = [&] {
        const bool whole = writer.drop_unfinished_line() && writer.close();
        fs::close_file(in);
        if (!whole) fs::remove_file(names.new_file);
    };
    const auto fail_to_write = [&] {
        close_both();
        abort_on_file(con, startup_attribute, "Cannot write ", names.new_file, writer.error());
    };
    // A line to be replaced is held back; every other one is copied a chunk
    // at a time as it comes.
    walk_user_file(
        con, startup_attribute, names.user_file, in,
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
        close_both);
    if (!writer.finish()) {
        fs::close_file(in);
        fs::remove_file(names.new_file);
        abort_on_file(con, startup_attribute, "Cannot write ", names.new_file, writer.error());
    }
    return in;
}

} // namespace quendix
