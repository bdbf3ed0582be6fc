#pragma once
#include <cstdint>
// The reason the last failed DOS call gave: DOS's error code (2 file not
// found, 5 access denied, ...), which both the byte writers and the file
// calls leave here.
namespace quendix::dos {

inline int last_error = 0;

// DOS's code for a disk that took fewer bytes than it was given: full.
inline constexpr int disk_full = 39;

// DOS's code for a call that a critical error handler failed (ours fails
// them all): the reason is DOS's extended error.
inline constexpr int failed_on_critical_error = 83;

// The reason a call gave, its error code or, where it failed on a critical
// error, the extended error (19 write protect, 21 not ready, ...). The call
// for it loses DS, ES and BP, which the code around it needs.
inline int reason_of(std::uint16_t error) {
    if (error != failed_on_critical_error) return error;
    std::uint16_t ax = 0x5900;
    std::uint16_t bx = 0;
    asm volatile(
        "pushw %%ds\n\tpushw %%es\n\tpushw %%bp\n\tint $0x21\n\tpopw %%bp\n\tpopw %%es\n\tpopw "
        "%%ds"
        : "+a"(ax), "+b"(bx)
        :
        : "cx", "dx", "si", "di", "memory", "cc");
    return ax;
}

} // namespace quendix::dos
