#pragma once
#include <string_view>

namespace quendix {

// Writes all of the bytes, through partial writes, interruptions and a
// non-blocking descriptor that is full for a while. Returns false, with
// errno set, when the descriptor refuses them.
bool write_all(int fd, std::string_view bytes);

} // namespace quendix
