// The C library's memory functions, which the compiler also calls for
// copies of its own, and operator new and delete on our heap. The string
// instructions do the work: written as loops, the compiler would turn them
// into calls of these very functions.
#include "dos_runtime/heap.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

extern "C" {

void* memcpy(void* to, const void* from, std::size_t n) {
    void* d = to;
    asm volatile("rep movsb" : "+D"(d), "+S"(from), "+c"(n) : : "memory");
    return to;
}

void* memmove(void* to, const void* from, std::size_t n) {
    if (to <= from || static_cast<const char*>(from) + n <= to) return memcpy(to, from, n);
    void* d = static_cast<char*>(to) + n - 1;
    const void* s = static_cast<const char*>(from) + n - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
    return to;
}

void* memset(void* to, int c, std::size_t n) {
    void* d = to;
    asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
    return to;
}

int memcmp(const void* a, const void* b, std::size_t n) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (; n != 0; --n, ++x, ++y)
        if (*x != *y) return *x < *y ? -1 : 1;
    return 0;
}

void* memchr(const void* s, int c, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(s);
    for (; n != 0; --n, ++p)
        if (*p == static_cast<unsigned char>(c)) return const_cast<unsigned char*>(p);
    return nullptr;
}

std::size_t strlen(const char* s) {
    std::size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

void* malloc(std::size_t size) {
    return quendix::dos::allocate(size);
}

void free(void* p) {
    quendix::dos::release(p);
}

} // extern "C"

namespace {

void out_of_memory() {
    // No exception can travel here: the run ends as any failure does.
    static const char message[] = "QUENDIX: not enough memory\r\n";
    std::uint16_t ax = 0x4000;
    std::uint16_t bx = 2;
    std::uint16_t cx = sizeof message - 1;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "+c"(cx) : "d"(message) : "memory", "cc");
    std::exit(1);
}

void* allocate_or_end(std::size_t size) {
    void* p = quendix::dos::allocate(size);
    if (p == nullptr) out_of_memory();
    return p;
}

} // namespace

void* operator new(std::size_t size) {
    return allocate_or_end(size);
}
void* operator new[](std::size_t size) {
    return allocate_or_end(size);
}
void operator delete(void* p) noexcept {
    quendix::dos::release(p);
}
void operator delete[](void* p) noexcept {
    quendix::dos::release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    quendix::dos::release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    quendix::dos::release(p);
}
