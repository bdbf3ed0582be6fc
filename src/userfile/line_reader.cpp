#include "userfile/line_reader.hpp"

#include <cstring>

namespace quendix {
namespace {

constexpr char ctrl_z = 0x1A;

const char* find(const char* from, const char* to, char c) {
    return static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(to - from)));
}

// The bytes without their carriage returns, a run at a time.
void append_without_cr(std::string& piece, const char* from, const char* to) {
    while (from < to) {
        const char* cr = find(from, to, '\r');
        const char* end = cr != nullptr ? cr : to;
        piece.append(from, end);
        from = cr != nullptr ? cr + 1 : to;
    }
}

} // namespace

dos_line_reader::outcome dos_line_reader::read_piece(std::string& piece) {
    piece.clear();
    for (;;) {
        if (start_ == end_) {
            // A piece never waits for more data: it is at most one buffer.
            if (!piece.empty()) return outcome::line_goes_on;
            if (at_end_) return outcome::end_of_data;
            const long n = fs::read_some(file_, buffer_.get(), buffer_size);
            if (n < 0) {
                error_ = fs::last_error();
                return outcome::error;
            }
            if (n == 0) {
                at_end_ = true;
                return outcome::end_of_data;
            }
            start_ = 0;
            end_ = static_cast<std::size_t>(n);
        }
        const char* from = buffer_.get() + start_;
        const char* to = buffer_.get() + end_;
        const char* line_feed = find(from, to, '\n');
        const char* stop = line_feed != nullptr ? line_feed : to;
        const char* end_of_data = find(from, stop, ctrl_z);
        if (end_of_data != nullptr) stop = end_of_data;
        append_without_cr(piece, from, stop);
        if (end_of_data != nullptr) {
            // Nothing behind it is data, not even what is already buffered.
            at_end_ = true;
            start_ = end_ = 0;
        } else if (line_feed != nullptr) {
            piece += '\n';
            start_ = static_cast<std::size_t>(line_feed + 1 - buffer_.get());
            return outcome::line_ended;
        } else {
            start_ = end_;
        }
    }
}

} // namespace quendix
