#pragma once
#include "console/console.hpp"
#include "userfile/file_failure.hpp"
#include "userfile/file_system.hpp"
#include "userfile/line_reader.hpp"
#include "userfile/settable_lines.hpp"
#include "userfile/value_rows.hpp"

#include <string>
#include <string_view>

namespace quendix {

// Reads the user file's lines from `in` a chunk at a time, so that no line
// is held whole, for the update pass and for `--show` alike:
// - `take_chunk(settable, chunk)` gets each chunk of each line, up to and
//   with its line feed, and the line's row of settable_lines (null for a
//   line that is copied as read);
// - `end_settable_line(line, beginning)` follows the last chunk of a
//   settable line, with the line's beginning as far as a report row can
//   show it (its line feed included where that fits);
// - `before_failure()` undoes what must be undone (handles closed, a partial
//   copy removed) before a failed read, or a file that ends before its last
//   line, ends the run with its message.
template <class TakeChunk, class EndSettableLine, class BeforeFailure>
void walk_user_file(console& con, text_attr startup_attribute, const char* user_file,
                    file_handle in, TakeChunk take_chunk, EndSettableLine end_settable_line,
                    BeforeFailure before_failure) {
    dos_line_reader reader(in);
    std::string_view chunk;
    std::string beginning;
    for (int number = 1; number <= lines_in_user_file; ++number) {
        const settable_line* settable = settable_line_at(number);
        beginning.clear();
        for (;;) {
            const auto got = reader.read_chunk(chunk);
            if (got == dos_line_reader::outcome::error) {
                before_failure();
                abort_on_file(con, startup_attribute, "Cannot read ", user_file, reader.error());
            }
            if (got == dos_line_reader::outcome::end_of_data) {
                before_failure();
                abort_short_file(con, startup_attribute, user_file, number - 1);
            }
            take_chunk(settable, chunk);
            if (settable != nullptr && beginning.size() < shown_at_most)
                beginning.append(chunk, 0, shown_at_most - beginning.size());
            if (got == dos_line_reader::outcome::line_ended) break;
        }
        if (settable != nullptr) end_settable_line(*settable, std::string_view(beginning));
    }
}

} // namespace quendix
