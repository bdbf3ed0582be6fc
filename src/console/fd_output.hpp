#pragma once
#include <string_view>

namespace quendix {

// Writes all of the bytes, through partial writes and interruptions.
// Returns false, with errno set, when the descriptor refuses them.
bool write_all(int fd, std::string_view bytes);

} // namespace quendix
