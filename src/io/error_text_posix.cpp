#include "io/error_text.hpp"

#include <cerrno>
#include <cstring>

namespace quendix {

int last_error_number() {
    return errno;
}

std::string system_error_text(int error_number) {
    return std::strerror(error_number);
}

} // namespace quendix
