#pragma once
// The reason the last failed DOS call gave: DOS's error code (2 file not
// found, 5 access denied, ...), which both the byte writers and the file
// calls leave here.
namespace quendix::dos {

inline int last_error = 0;

// DOS's code for a disk that took fewer bytes than it was given: full.
inline constexpr int disk_full = 39;

} // namespace quendix::dos
