#include "userfile/file_buffer.hpp"

namespace quendix {
namespace {

constexpr int slots = 2;
char set_aside[slots][file_buffer_size];
// Initialised, so that they lie among the program's data, whose pages are
// written at every start anyway, and not on a page of their own.
bool free_now[slots] = {true, true};

int free_slot() {
    for (int slot = 0; slot < slots; ++slot)
        if (free_now[slot]) return slot;
    return -1;
}

} // namespace

file_buffer::file_buffer() : slot_(free_slot()) {
    if (slot_ >= 0) {
        free_now[slot_] = false;
        data_ = set_aside[slot_];
    } else {
        own_.reset(new char[file_buffer_size]);
        data_ = own_.get();
    }
}

file_buffer::~file_buffer() {
    if (slot_ >= 0) free_now[slot_] = true;
}

} // namespace quendix
