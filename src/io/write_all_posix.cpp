#include "io/write_all.hpp"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace quendix {

file_handle standard_output() {
    return STDOUT_FILENO;
}

file_handle standard_error() {
    return STDERR_FILENO;
}

bool write_all(file_handle file, std::string_view bytes) {
    const int fd = static_cast<int>(file);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            // A terminal set non-blocking by whoever shares it, and full for
            // now: the rest goes out once it takes more.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready{fd, POLLOUT, 0};
                if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
            }
            return false;
        }
        if (n == 0) {
            errno = 0;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace quendix
