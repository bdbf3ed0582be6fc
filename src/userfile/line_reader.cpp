#include "userfile/line_reader.hpp"

namespace quendix {
namespace {

constexpr char ctrl_z = 0x1A;

bool special(char c) {
    return c == '\r' || c == '\n' || c == ctrl_z;
}

} // namespace

dos_line_reader::outcome dos_line_reader::read_piece(std::string& piece) {
    piece.clear();
    for (;;) {
        if (start_ == end_) {
            // A piece never waits for more data: it is at most one buffer.
            if (!piece.empty()) return outcome::line_goes_on;
            if (at_end_) return outcome::end_of_data;
            const long n = fs::read_some(file_, buffer_, sizeof buffer_);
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
        // Plain characters go over in one run up to the next special byte.
        std::size_t plain = start_;
        while (plain < end_ && !special(buffer_[plain])) ++plain;
        piece.append(buffer_ + start_, plain - start_);
        start_ = plain;
        if (start_ == end_) continue;
        const char c = buffer_[start_++];
        if (c == '\n') {
            piece += c;
            return outcome::line_ended;
        }
        if (c == ctrl_z) {
            // Nothing behind it is data, not even what is already buffered.
            at_end_ = true;
            start_ = end_ = 0;
        }
    }
}

} // namespace quendix
