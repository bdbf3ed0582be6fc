#pragma once
// The one way bytes reach a file, pipe or terminal, for the screen and the
// user files alike.
#include <cstdint>
#include <string_view>

namespace quendix {

// An open file, pipe or terminal: a descriptor on POSIX systems, a handle on
// Windows.
using file_handle = std::intptr_t;
inline constexpr file_handle no_file = -1;

file_handle standard_output();
file_handle standard_error();

// Writes all of the bytes as they are, through partial writes and
// interruptions. Returns false, with errno or Windows' last error set, when
// the file refuses them.
bool write_all(file_handle file, std::string_view bytes);

} // namespace quendix
