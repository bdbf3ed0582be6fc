#pragma once
// The DOS program's ways out of C++: the DOS and BIOS interrupts through
// their registers, and bytes outside our own 64 KiB segment (the BIOS data
// area, the text memory). The program is a tiny-model .COM: every pointer is
// an offset in the one segment that code, data and stack share.
#include <cstdint>

namespace quendix::dos {

struct registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    bool carry = false; // set by DOS when a call failed; ax holds the error
};

// INT 21h, DOS's own calls.
inline registers int21(registers r) {
    asm volatile("int $0x21"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di),
                   "=@ccc"(r.carry)
                 :
                 : "memory");
    return r;
}

// INT 10h, the BIOS's video calls. Some BIOSes lose BP in them.
inline registers int10(registers r) {
    asm volatile("push %%bp\n\tint $0x10\n\tpop %%bp"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di)
                 :
                 : "memory", "cc");
    return r;
}

// The offset of a byte in our segment, as DOS takes it in DX, SI or DI.
inline std::uint16_t offset_of(const void* p) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

// The segment of the program: code, data, stack and the PSP at its start.
inline std::uint16_t our_segment() {
    std::uint16_t segment;
    asm("movw %%ds, %w0" : "=r"(segment));
    return segment;
}

// A 16-bit word of another segment, through FS, which the compiler never uses.
inline std::uint16_t peek16(std::uint16_t segment, std::uint16_t offset) {
    std::uint16_t value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%k2), %w0"
                 : "=r"(value)
                 : "r"(segment), "r"(static_cast<std::uint32_t>(offset))
                 : "memory");
    return value;
}

inline std::uint8_t peek8(std::uint16_t segment, std::uint16_t offset) {
    std::uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %b0"
                 : "=q"(value)
                 : "r"(segment), "r"(static_cast<std::uint32_t>(offset))
                 : "memory");
    return value;
}

inline void poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    asm volatile("movw %w0, %%fs\n\tmovw %w1, %%fs:(%k2)"
                 :
                 : "r"(segment), "r"(value), "r"(static_cast<std::uint32_t>(offset))
                 : "memory");
}

// The BIOS data area, and the fields of it we read.
inline constexpr std::uint16_t bios_data = 0x0040;
inline constexpr std::uint16_t bios_ticks = 0x006C;       // 32 bits, 18.2 a second
inline constexpr std::uint16_t bios_midnight = 0x0070;    // set when the count passed midnight
inline constexpr std::uint16_t bios_page_offset = 0x004E; // of the page shown, in text memory
inline constexpr std::uint16_t bios_page = 0x0062;        // the page shown

inline std::uint32_t bios_tick_count() {
    // Read twice alike, so that no tick fell between its two halves.
    for (;;) {
        const std::uint16_t low = peek16(bios_data, bios_ticks);
        const std::uint16_t high = peek16(bios_data, bios_ticks + 2);
        if (peek16(bios_data, bios_ticks) == low)
            return static_cast<std::uint32_t>(high) << 16 | low;
    }
}

} // namespace quendix::dos
