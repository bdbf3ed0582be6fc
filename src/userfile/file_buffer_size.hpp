#pragma once
#include <cstddef>

namespace quendix {

// The bytes of the user files read or written in one call: 64 KiB, so that
// a long line costs few system calls, and 4 KiB on DOS, where the program,
// its data and its stack share 64 KiB. CMakeLists.txt sets it per platform.
inline constexpr std::size_t file_buffer_size = QUENDIX_FILE_BUFFER_SIZE;

} // namespace quendix
