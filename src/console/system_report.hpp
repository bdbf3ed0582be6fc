#pragma once
// A system error report placed among the screen's rows, as every display
// that shares its device with standard error places it.
#include "console/backends/backend.hpp"
#include "console/screen/screen.hpp"

#include <cstddef>
#include <string_view>
#include <vector>

namespace quendix {

// The text cut into lines of at most `width` characters, each behind the
// blank where it is cut; a word longer than a line is cut where the line
// ends. The lines together are the text, byte for byte.
std::vector<std::string_view> report_lines(std::string_view text, std::size_t width);

// The report from the model's cursor, a row at a time as far as the back
// end's room reaches, so that no device wraps it under the labels:
// `put_line(line, offset, last)` brings the device up to date and writes
// the line (`offset` bytes into the report; its line feed too where it is
// the last), then the model takes it as the device shows it.
template <class PutLine>
void place_report_among_rows(backend& output, screen& model, std::string_view report,
                             PutLine put_line) {
    const auto lines = report_lines(report, output.room_for_other_text(model));
    std::size_t offset = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool last = i + 1 == lines.size();
        put_line(lines[i], offset, last);
        offset += lines[i].size();
        output.take_other_text(model, lines[i], last);
    }
}

} // namespace quendix
