#include "userfile/dos_text_writer.hpp"

#include <cstring>

namespace quendix {

bool dos_text_writer::fail() {
    failed_ = true;
    error_ = last_error_number();
    return false;
}

bool dos_text_writer::flush() {
    if (failed_) return false;
    if (!fs::claim_room(file_, pending_size_, room_) ||
        !write_all(file_, {pending_.data(), pending_size_}))
        return fail();
    pending_size_ = 0;
    return true;
}

bool dos_text_writer::put(std::string_view bytes) {
    // Whole buffers go out, however the text came in.
    while (pending_size_ + bytes.size() >= buffer_size) {
        const std::size_t room = buffer_size - pending_size_;
        std::memcpy(pending_.data() + pending_size_, bytes.data(), room);
        pending_size_ = buffer_size;
        bytes.remove_prefix(room);
        if (!flush()) return false;
    }
    if (!bytes.empty()) std::memcpy(pending_.data() + pending_size_, bytes.data(), bytes.size());
    pending_size_ += bytes.size();
    return true;
}

bool dos_text_writer::write(std::string_view text) {
    if (failed_) return false;
    for (;;) {
        const std::size_t line_feed = text.find('\n');
        const std::string_view run = text.substr(0, line_feed);
        // A line and its line end fit in the buffer as a rule: copied
        // straight in.
        if (pending_size_ + run.size() + 2 < buffer_size) {
            if (!run.empty()) std::memcpy(pending_.data() + pending_size_, run.data(), run.size());
            pending_size_ += run.size();
            if (line_feed == std::string_view::npos) return true;
            pending_[pending_size_++] = '\r';
            pending_[pending_size_++] = '\n';
        } else {
            if (!put(run)) return false;
            if (line_feed == std::string_view::npos) return true;
            if (!put("\r\n")) return false;
        }
        text.remove_prefix(line_feed + 1);
    }
}

bool dos_text_writer::close_forced_to_disk() {
    bool done = flush();
    if (done && !fs::force_to_disk(file_)) done = fail();
    const file_handle file = file_;
    file_ = no_file;
    if (!fs::close_file(file) && done) done = fail();
    return done;
}

bool dos_text_writer::close_unforced() {
    if (file_ == no_file) return !failed_;
    bool done = flush();
    if (!fs::close_file(file_) && done) done = fail();
    file_ = no_file;
    return done;
}

} // namespace quendix
