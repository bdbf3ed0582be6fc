#pragma once
#include <string_view>
#include <windows.h>

namespace quendix {

// Writes all of the bytes to a file, pipe or console handle as they are,
// through partial writes. Returns false, with the last error set, when the
// handle refuses them.
bool write_all(HANDLE handle, std::string_view bytes);

} // namespace quendix
