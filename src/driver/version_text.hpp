#pragma once
#include <string>
#include <string_view>

namespace quendix {

// The revision-control keyword the version is taken from.
inline constexpr std::string_view revision_keyword = "$Revision:   1.1  $";

// From the keyword's first decimal digit to its last, in stored order;
// empty when it holds no digit.
std::string derive_version_text(std::string_view keyword);

} // namespace quendix
