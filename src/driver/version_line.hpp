#pragma once
#include <string_view>

namespace quendix {

// "quendix " and the version, ended by a line feed, on standard output and
// nothing else: no screen is drawn. False when standard output refuses it.
bool write_version_line(std::string_view version_text);

} // namespace quendix
