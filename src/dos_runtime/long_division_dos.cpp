// 64-bit division for 16-bit code, which the compiler leaves to libgcc:
// the 32-bit libgcc is code of another mode. Bit by bit, as the results are
// needed a few times in a run (the clock's durations).
#include <cstdint>

namespace {

std::uint64_t divide(std::uint64_t n, std::uint64_t d, std::uint64_t* remainder) {
    std::uint64_t q = 0;
    std::uint64_t r = 0;
    for (int bit = 63; bit >= 0; --bit) {
        r = (r << 1) | ((n >> bit) & 1);
        if (r >= d) {
            r -= d;
            q |= std::uint64_t{1} << bit;
        }
    }
    if (remainder != nullptr) *remainder = r;
    return q;
}

std::uint64_t magnitude(std::int64_t v) {
    return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

} // namespace

extern "C" {

std::uint64_t __udivdi3(std::uint64_t n, std::uint64_t d) {
    return divide(n, d, nullptr);
}

std::uint64_t __umoddi3(std::uint64_t n, std::uint64_t d) {
    std::uint64_t r;
    divide(n, d, &r);
    return r;
}

std::uint64_t __udivmoddi4(std::uint64_t n, std::uint64_t d, std::uint64_t* r) {
    return divide(n, d, r);
}

std::int64_t __divmoddi4(std::int64_t n, std::int64_t d, std::int64_t* remainder) {
    std::uint64_t r;
    const std::uint64_t q = divide(magnitude(n), magnitude(d), &r);
    // The quotient rounds toward zero; the remainder takes the dividend's sign.
    if (remainder != nullptr) *remainder = static_cast<std::int64_t>(n < 0 ? 0 - r : r);
    return static_cast<std::int64_t>((n < 0) != (d < 0) ? 0 - q : q);
}

std::int64_t __divdi3(std::int64_t n, std::int64_t d) {
    return __divmoddi4(n, d, nullptr);
}

std::int64_t __moddi3(std::int64_t n, std::int64_t d) {
    std::int64_t r;
    __divmoddi4(n, d, &r);
    return r;
}

} // extern "C"
