#pragma once
// The DOS program's heap: the memory between the program's end and its
// stack, handed out first fit, freed blocks joined with free neighbours.
#include <cstddef>

namespace quendix::dos {

void start_heap(char* begin, char* end);
// Null when no free block is big enough.
void* allocate(std::size_t size);
void release(void* block);

// The most of the heap in use at once so far, in bytes, headers included.
std::size_t heap_high_water();

} // namespace quendix::dos
