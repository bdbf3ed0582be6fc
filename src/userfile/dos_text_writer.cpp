#include "userfile/dos_text_writer.hpp"

namespace quendix {
namespace {
constexpr std::size_t buffer_size = 4096;
}

bool dos_text_writer::fail() {
    failed_ = true;
    error_ = fs::last_error();
    return false;
}

bool dos_text_writer::flush() {
    if (failed_) return false;
    if (!fs::claim_room(file_, pending_.size(), room_) || !write_all(file_, pending_))
        return fail();
    flushed_ += pending_.size();
    pending_.clear();
    return true;
}

bool dos_text_writer::write(std::string_view text) {
    if (failed_) return false;
    for (char c : text) {
        if (c == '\n') pending_ += '\r';
        pending_ += c;
        if (c == '\n') line_start_ = flushed_ + pending_.size();
    }
    return pending_.size() < buffer_size || flush();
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
    const file_handle file = file_;
    file_ = no_file;
    if (!fs::close_file(file) && done) done = fail();
    return done;
}

bool dos_text_writer::close() {
    if (file_ == no_file) return !failed_;
    bool done = flush();
    if (!fs::close_file(file_) && done) done = fail();
    file_ = no_file;
    return done;
}

} // namespace quendix
