#include "userfile/line_reader.hpp"

namespace quendix {

int dos_line_reader::next_byte() {
    for (;;) {
        if (at_end_) return no_more;
        if (start_ == end_) {
            const long n = fs::read_some(file_, buffer_, sizeof buffer_);
            if (n < 0) {
                error_ = fs::last_error();
                return failed;
            }
            if (n == 0) {
                at_end_ = true;
                return no_more;
            }
            start_ = 0;
            end_ = static_cast<std::size_t>(n);
        }
        const auto byte = static_cast<unsigned char>(buffer_[start_++]);
        if (byte == '\r') continue;
        if (byte == 0x1A) {
            at_end_ = true;
            return no_more;
        }
        return byte;
    }
}

dos_line_reader::outcome dos_line_reader::read_line(std::string& line) {
    line.clear();
    while (line.size() < max_read) {
        const int byte = next_byte();
        if (byte == failed) return outcome::error;
        if (byte == no_more) return outcome::end_of_data;
        line += static_cast<char>(byte);
        if (byte == '\n') break;
    }
    return outcome::line;
}

} // namespace quendix
