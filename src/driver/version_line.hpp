#pragma once
#include <string_view>

namespace quendix {

// "quendix " and the version, ended by a line feed, on standard output and
// nothing else: no screen is drawn. Where standard output refuses it,
// "quendix: " and the reason go to standard error. Returns the exit status:
// 0, or 1 after such a failure.
int write_version_line(std::string_view version_text);

} // namespace quendix
