/*
 * Wraps errno and strerror; zero, which write_all leaves when a write takes nothing, gets fixed
 * words.
 */
#include "io/error_text.hpp"

#include <cerrno>
#include <cstring>

namespace quendix {

int last_error_number() {
    return errno;
}

std::string error_text(int error_number) {
    return error_number == 0 ? "Unknown error" : std::strerror(error_number);
}

} // namespace quendix
