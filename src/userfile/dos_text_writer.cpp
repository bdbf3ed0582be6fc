#include "userfile/dos_text_writer.hpp"

namespace quendix {

bool dos_text_writer::fail() {
    failed_ = true;
    error_ = fs::last_error();
    return false;
}

bool dos_text_writer::flush() {
    if (failed_) return false;
    if (!fs::write_all(file_, pending_)) return fail();
    flushed_ += pending_.size();
    pending_.clear();
    return true;
}

bool dos_text_writer::put(std::string_view bytes) {
    // Whole buffers go out, however the text came in.
    while (pending_.size() + bytes.size() >= buffer_size) {
        const std::size_t room = buffer_size - pending_.size();
        pending_.append(bytes.substr(0, room));
        bytes.remove_prefix(room);
        if (!flush()) return false;
    }
    pending_.append(bytes);
    return true;
}

bool dos_text_writer::write(std::string_view text) {
    if (failed_) return false;
    for (;;) {
        const std::size_t line_feed = text.find('\n');
        if (!put(text.substr(0, line_feed))) return false;
        if (line_feed == std::string_view::npos) return true;
        if (!put("\r\n")) return false;
        line_start_ = flushed_ + pending_.size();
        text.remove_prefix(line_feed + 1);
    }
}

bool dos_text_writer::drop_unfinished_line() {
    if (failed_) return false;
    if (line_start_ >= flushed_) {
        pending_.resize(static_cast<std::size_t>(line_start_ - flushed_));
        return true;
    }
    pending_.clear();
    if (!fs::cut_file_at(file_, line_start_)) return fail();
    flushed_ = line_start_;
    return true;
}

bool dos_text_writer::finish() {
    bool done = flush();
    if (done && !fs::force_to_disk(file_)) done = fail();
    const fs::file_handle file = file_;
    file_ = fs::no_file;
    if (!fs::close_file(file) && done) done = fail();
    return done;
}

void dos_text_writer::close_quietly() {
    if (file_ == fs::no_file) return;
    flush();
    fs::close_file(file_);
    file_ = fs::no_file;
}

} // namespace quendix
