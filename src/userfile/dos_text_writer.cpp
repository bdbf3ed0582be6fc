#include "userfile/dos_text_writer.hpp"

#include "console/fd_output.hpp"

#include <cerrno>
#include <unistd.h>

namespace quendix {
namespace {
constexpr std::size_t buffer_size = 4096;
}

bool dos_text_writer::fail() {
    failed_ = true;
    error_ = errno;
    return false;
}

bool dos_text_writer::flush() {
    if (failed_) return false;
    if (!write_all(fd_, pending_)) return fail();
    pending_.clear();
    return true;
}

bool dos_text_writer::write(std::string_view text) {
    if (failed_) return false;
    for (char c : text) {
        if (c == '\n') pending_ += '\r';
        pending_ += c;
    }
    return pending_.size() < buffer_size || flush();
}

bool dos_text_writer::finish() {
    bool done = flush();
    // A file system that cannot force its data answers EINVAL: nothing to wait for.
    if (done && fsync(fd_) != 0 && errno != EINVAL) done = fail();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && done) done = fail();
    return done;
}

void dos_text_writer::close_quietly() {
    if (fd_ < 0) return;
    flush();
    ::close(fd_);
    fd_ = -1;
}

} // namespace quendix
