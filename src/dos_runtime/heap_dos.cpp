#include "dos_runtime/heap.hpp"

#include <cstdint>

namespace quendix::dos {
namespace {

// Each block starts with its size, headers included; the low bit marks it
// in use. Blocks lie one after the other up to the heap's end.
using header = std::uint32_t;
constexpr std::uint32_t in_use = 1;

char* heap_begin = nullptr;
char* heap_end = nullptr;
std::size_t used = 0;
std::size_t high_water = 0;

header& at(char* p) {
    return *reinterpret_cast<header*>(p);
}

std::uint32_t size_of(char* p) {
    return at(p) & ~in_use;
}

} // namespace

void start_heap(char* begin, char* end) {
    begin += (4 - reinterpret_cast<std::uintptr_t>(begin) % 4) % 4;
    heap_begin = begin;
    heap_end = begin + (end - begin) / 4 * 4;
    at(heap_begin) = static_cast<std::uint32_t>(heap_end - heap_begin);
}

void* allocate(std::size_t size) {
    const std::uint32_t need = static_cast<std::uint32_t>((size + sizeof(header) + 3) / 4 * 4);
    for (char* p = heap_begin; p < heap_end; p += size_of(p)) {
        if (at(p) & in_use) continue;
        // Free blocks behind this one become part of it.
        for (char* next = p + size_of(p); next < heap_end && !(at(next) & in_use);
             next = p + size_of(p))
            at(p) += size_of(next);
        if (size_of(p) < need) continue;
        if (size_of(p) >= need + 16) {
            at(p + need) = size_of(p) - need;
            at(p) = need;
        }
        at(p) |= in_use;
        used += size_of(p);
        if (used > high_water) high_water = used;
        return p + sizeof(header);
    }
    return nullptr;
}

void release(void* block) {
    if (block == nullptr) return;
    char* const p = static_cast<char*>(block) - sizeof(header);
    at(p) &= ~in_use;
    used -= size_of(p);
}

std::size_t heap_high_water() {
    return high_water;
}

} // namespace quendix::dos
