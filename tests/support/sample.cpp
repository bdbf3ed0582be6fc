/*
 * Builds the user file texts that tests start from and expect back. A text is split at CR LF,
 * values are put in by line number through set_lines, and dos_lines joins the lines again.
 * sample_lines checks the sample on each call, so what is derived from it rests on a known shape.
 */
#include "support/sample.hpp"

#include "support/scratch_dir.hpp"

#include <cstdio>
#include <stdexcept>

namespace quendix::testing {
namespace {

// Text after the last CR LF is dropped: "a\r\nb" gives only "a".
std::vector<std::string> split_dos_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

} // namespace

const set_line& set_line_of(std::string run_values::*value) {
    for (const set_line& line : set_lines)
        if (line.value == value) return line;
    throw std::logic_error("a value without its line");
}

std::string sample_text() {
    return example("USERINFO.DAT");
}

std::vector<std::string> sample_lines() {
    const std::string text = sample_text();
    std::vector<std::string> lines = split_dos_lines(text);
    if (dos_lines(lines) != text || lines.size() != user_file_lines ||
        with_values(lines, sample_values) != lines)
        throw std::runtime_error("examples/USERINFO.DAT is not the expected sample");
    return lines;
}

std::vector<std::string> with_values(std::vector<std::string> lines, const run_values& values) {
    for (const set_line& line : set_lines) {
        const std::string& value = values.*line.value;
        if (!value.empty()) lines.at(static_cast<std::size_t>(line.line_number - 1)) = value;
    }
    return lines;
}

std::string with_values(const std::string& user_file, const run_values& values) {
    std::vector<std::string> lines = split_dos_lines(user_file);
    if (lines.size() < user_file_lines) throw std::invalid_argument("not a whole user file");
    // A longer file is cut here, so 20 lines become 18.
    lines.resize(user_file_lines);
    return dos_lines(with_values(lines, values));
}

std::string sample_with(const run_values& values) {
    return dos_lines(with_values(sample_lines(), values));
}

std::string typical_result() {
    return sample_with(typical_values);
}

std::vector<std::string> numbered_lines(int first, int last) {
    std::vector<std::string> lines;
    for (int i = first; i <= last; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "line %02d", i);
        lines.emplace_back(text);
    }
    return lines;
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace quendix::testing
