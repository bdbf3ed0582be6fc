#include "userfile/file_buffer.hpp"

namespace quendix {
namespace {

constexpr int slots = 2;
char set_aside[slots][file_buffer_size];
bool taken[slots] = {};

int free_slot() {
    for (int slot = 0; slot < slots; ++slot)
        if (!taken[slot]) return slot;
    return -1;
}

} // namespace

file_buffer::file_buffer() : slot_(free_slot()) {
    if (slot_ >= 0) {
        taken[slot_] = true;
        data_ = set_aside[slot_];
    } else {
        own_.reset(new char[file_buffer_size]);
        data_ = own_.get();
    }
}

file_buffer::~file_buffer() {
    if (slot_ >= 0) taken[slot_] = false;
}

} // namespace quendix
