// Where QUENDIX.COM begins: DOS loads it at offset 100h of a segment that
// code, data and stack share, behind the program segment prefix (PSP).
// The compiler's 16-bit code is a 386's (32-bit registers, prefixed), so the
// processor is tested first, by an instruction sequence that an 8086 and a
// 286 can run: their FLAGS register keeps bits 12 to 15 all set (8086) or
// all clear (286, in real mode), a 386 lets them be changed.
#include "dos_runtime/dos_calls.hpp"
#include "dos_runtime/heap.hpp"

#include <cstdint>
#include <cstdlib>
#include <vector>

asm(R"(
    .section .text.start, "ax", @progbits
    .code16
    .globl _start
_start:
    pushfw
    popw    %ax
    movw    %ax, %cx
    andw    $0x0FFF, %ax
    pushw   %ax
    popfw
    pushfw
    popw    %ax
    andw    $0xF000, %ax
    cmpw    $0xF000, %ax
    je      1f
    orw     $0xF000, %cx
    pushw   %cx
    popfw
    pushfw
    popw    %ax
    testw   $0xF000, %ax
    jnz     2f
1:  movw    $needs_a_386, %dx
    movb    $0x09, %ah
    int     $0x21
    movw    $0x4C01, %ax
    int     $0x21
needs_a_386:
    .ascii  "QUENDIX needs a 386 or later\r\n$"
2:
    .code16gcc
    cld
    movzwl  %sp, %esp
    call    quendix_dos_start

    .text
    .code16
// INT 24h, a critical error (a write-protected or empty drive): DOS is told
// to fail the call, which then reports it, rather than ask "Abort, Retry,
// Fail?" at the keyboard.
    .globl quendix_on_critical_error
quendix_on_critical_error:
    movb    $3, %al
    iret
// INT 23h, Ctrl-C or Ctrl-Break: the run goes on, so that no key cuts an
// install in half; it ends within a second anyway.
    .globl quendix_on_break
quendix_on_break:
    iret
    .code16gcc
)");

extern "C" {
extern char __bss_start[];
extern char _end[];
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
void quendix_on_critical_error();
void quendix_on_break();
}

int main(int argc, char** argv);

namespace {

// Room for the stack, which the heap leaves free: a run takes some 7.5 KiB
// of it (the screen's model lives in main's frame), and some 8.3 KiB of the
// heap (the two file buffers most of it).
constexpr std::uint16_t stack_size = 12 * 1024;
constexpr std::uint16_t least_heap = 10 * 1024;

// The command tail in the PSP: its length at 80h, the text from 81h, as
// typed after the program's name. Words are split at blanks and tabs; a
// pair of double quotes holds blanks in a word, as DOS compilers' start-up
// code took them.
std::vector<char*> arguments() {
    static char words[256];
    static char program[] = "QUENDIX";
    std::vector<char*> argv{program};
    const std::uint16_t psp = quendix::dos::our_segment();
    const std::uint16_t length = quendix::dos::peek8(psp, 0x80) & 0x7F;
    char* out = words;
    std::uint16_t at = 0x81;
    const std::uint16_t end = 0x81 + length;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (at < end) {
        while (at < end && blank(static_cast<char>(quendix::dos::peek8(psp, at)))) ++at;
        if (at == end) break;
        argv.push_back(out);
        bool quoted = false;
        for (; at < end; ++at) {
            const char c = static_cast<char>(quendix::dos::peek8(psp, at));
            if (!quoted && blank(c)) break;
            if (c == '"')
                quoted = !quoted;
            else
                *out++ = c;
        }
        *out++ = '\0';
    }
    argv.push_back(nullptr);
    return argv;
}

[[noreturn]] void end_with(const char* message) {
    quendix::dos::registers r;
    r.ax = 0x0900;
    r.dx = quendix::dos::offset_of(message);
    quendix::dos::int21(r);
    std::exit(1);
}

void set_vector(std::uint8_t interrupt, void (*handler)()) {
    quendix::dos::registers r;
    r.ax = static_cast<std::uint16_t>(0x2500 | interrupt);
    r.dx = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(handler));
    quendix::dos::int21(r);
}

} // namespace

extern "C" [[noreturn]] void quendix_dos_start() {
    for (char* p = __bss_start; p < _end; ++p) *p = 0;
    // DOS 3.0's calls: create a new file, open with sharing modes, the
    // extended error; and 3.1's "fail" from a critical error's handler,
    // which 3.0 takes as "abort", ending the run half-way. DOS restores both
    // vectors when the program ends.
    const std::uint16_t version = quendix::dos::int21(quendix::dos::registers{0x3000}).ax;
    const int major = version & 0xFF;
    const int minor = version >> 8;
    if (major < 3 || (major == 3 && minor < 10)) end_with("QUENDIX needs DOS 3.1 or later\r\n$");
    set_vector(0x24, quendix_on_critical_error);
    set_vector(0x23, quendix_on_break);
    std::uint16_t stack_pointer;
    asm volatile("movw %%sp, %w0" : "=r"(stack_pointer));
    // DOS gives a .COM the largest free block, and the stack at its top; less
    // than 64 KiB of it leaves the stack lower.
    const auto heap_start = reinterpret_cast<std::uintptr_t>(_end);
    if (stack_pointer < heap_start + stack_size + least_heap)
        end_with("QUENDIX: not enough memory\r\n$");
    quendix::dos::start_heap(_end, reinterpret_cast<char*>(stack_pointer - stack_size));
    for (auto** f = __init_array_start; f < __init_array_end; ++f) (*f)();

    std::vector<char*> argv = arguments();
    std::exit(main(static_cast<int>(argv.size()) - 1, argv.data()));
}
