// What the compiler and the C++ library's headers call on that the DOS
// program has no library for: the process's end, the hooks of static
// objects, and the library's failure paths, which without exceptions end
// the run.
#include <cstdint>
#include <cstdlib>

extern "C" {

[[noreturn]] void exit(int status) {
    // DOS closes the files and gives the memory back; nothing of ours is
    // left to tidy up, since every screen is put out before its ending.
    asm volatile("int $0x21" : : "a"(static_cast<std::uint16_t>(0x4C00 | (status & 0xFF))));
    __builtin_unreachable();
}

[[noreturn]] void _Exit(int status) {
    exit(status);
}

[[noreturn]] void abort() {
    static const char message[] = "QUENDIX: abnormal program termination\r\n";
    std::uint16_t ax = 0x4000;
    std::uint16_t bx = 2;
    std::uint16_t cx = sizeof message - 1;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "+c"(cx) : "d"(message) : "memory", "cc");
    exit(1);
}

// Destructors of static objects would run at the end; the process ends
// without them, as DOS frees everything.
int __cxa_atexit(void (*)(void*), void*, void*) {
    return 0;
}
void* __dso_handle = &__dso_handle;

[[noreturn]] void __cxa_pure_virtual() {
    abort();
}

} // extern "C"

// The library's throws, made by its headers where exceptions are off: a
// too long string, a bad optional access, an empty std::function.
namespace std {
[[noreturn]] void __throw_length_error(const char*) {
    abort();
}
[[noreturn]] void __throw_logic_error(const char*) {
    abort();
}
[[noreturn]] void __throw_out_of_range(const char*) {
    abort();
}
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) {
    abort();
}
[[noreturn]] void __throw_invalid_argument(const char*) {
    abort();
}
[[noreturn]] void __throw_bad_alloc() {
    abort();
}
[[noreturn]] void __throw_bad_array_new_length() {
    abort();
}
[[noreturn]] void __throw_bad_function_call() {
    abort();
}
[[noreturn]] void __throw_bad_optional_access() {
    abort();
}
} // namespace std
