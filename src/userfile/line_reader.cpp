#include "userfile/line_reader.hpp"

#include <cstring>

namespace quendix {
namespace {

constexpr char ctrl_z = 0x1A;

char* find(char* from, char* to, char c) {
    return static_cast<char*>(std::memchr(from, c, static_cast<std::size_t>(to - from)));
}

// Takes the carriage returns out of the bytes where they are, a run at a
// time; returns the end of what is left.
char* without_cr(char* from, char* to) {
    char* cr = find(from, to, '\r');
    if (cr == nullptr) return to;
    char* out = cr;
    for (char* run = cr + 1; run < to;) {
        char* next = find(run, to, '\r');
        char* end = next != nullptr ? next : to;
        std::memmove(out, run, static_cast<std::size_t>(end - run));
        out += end - run;
        run = next != nullptr ? next + 1 : to;
    }
    return out;
}

} // namespace

dos_line_reader::outcome dos_line_reader::read_chunk(std::string_view& chunk) {
    chunk = {};
    for (;;) {
        if (start_ == end_) {
            if (at_end_) return outcome::end_of_data;
            const long n = fs::read_some(file_, buffer_.data(), buffer_size);
            if (n < 0) {
                error_ = last_error_number();
                return outcome::error;
            }
            if (n == 0) {
                at_end_ = true;
                return outcome::end_of_data;
            }
            start_ = 0;
            end_ = static_cast<std::size_t>(n);
        }
        char* const from = buffer_.data() + start_;
        char* const to = buffer_.data() + end_;
        char* const line_feed = find(from, to, '\n');
        char* stop = line_feed != nullptr ? line_feed : to;
        char* const end_of_data = find(from, stop, ctrl_z);
        if (end_of_data != nullptr) stop = end_of_data;
        char* const kept = without_cr(from, stop);
        const bool ended = end_of_data == nullptr && line_feed != nullptr;
        // The line feed goes with the line, moved up behind what was kept.
        if (ended) *kept = '\n';
        chunk = {from, static_cast<std::size_t>(kept - from) + (ended ? 1 : 0)};
        if (end_of_data != nullptr) {
            // Nothing behind it is data, not even what is already buffered.
            at_end_ = true;
            start_ = end_ = 0;
        } else if (ended) {
            start_ = static_cast<std::size_t>(line_feed + 1 - buffer_.data());
            return outcome::line_ended;
        } else {
            start_ = end_;
        }
        // A chunk never waits for more data: it is at most one buffer.
        if (!chunk.empty()) return outcome::line_goes_on;
    }
}

} // namespace quendix
