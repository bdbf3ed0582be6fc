// The clock of the waits: the BIOS's tick count at 0040:006C, 1,573,040
// ticks a day (about 18.2 a second). The count goes back to 0 at midnight
// and sets a flag that DOS takes when it next reads the date; a day is
// added for each such turn we see, so that the clock never goes back.
#include "dos_runtime/dos_calls.hpp"

#include <chrono>
#include <ctime>

namespace {

constexpr std::uint32_t ticks_a_day = 1573040;
std::uint32_t last_ticks = 0;
std::uint64_t days = 0;

std::uint64_t ticks_since_start_of_count() {
    const std::uint32_t now = quendix::dos::bios_tick_count();
    if (now < last_ticks) ++days;
    last_ticks = now;
    return days * ticks_a_day + now;
}

} // namespace

namespace std::chrono::_V2 {

steady_clock::time_point steady_clock::now() noexcept {
    // 86,400 s a day over its ticks; the part of a day in microseconds,
    // which cannot overflow.
    const std::uint64_t ticks = ticks_since_start_of_count();
    const std::uint64_t whole_days = ticks / ticks_a_day;
    const std::uint64_t micros = ticks % ticks_a_day * 86400000000ull / ticks_a_day;
    return time_point(duration(static_cast<rep>((whole_days * 86400000000ull + micros) * 1000)));
}

} // namespace std::chrono::_V2

// What std::this_thread::sleep_for calls: a wait of at least the time
// asked, a tick at least, since the clock moves no finer. It is never
// interrupted, so errno is never set.
extern "C" int nanosleep(const timespec* wait, timespec* left) {
    using namespace std::chrono;
    const auto until = steady_clock::now() + seconds(wait->tv_sec) + nanoseconds(wait->tv_nsec);
    const std::uint64_t start = ticks_since_start_of_count();
    while (steady_clock::now() < until || ticks_since_start_of_count() == start) {
        // The time slice back to a multitasker (DESQview, Windows); plain
        // DOS ignores the call.
        std::uint16_t ax = 0x1680;
        asm volatile("int $0x2F" : "+a"(ax) : : "memory", "cc");
    }
    if (left != nullptr) *left = timespec{};
    return 0;
}

extern "C" int* __errno_location() {
    static int error_number = 0;
    return &error_number;
}
