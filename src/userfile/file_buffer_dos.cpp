#include "userfile/file_buffer.hpp"

namespace quendix {

// The program, its data and its stack share one segment of 64 KiB, and the
// heap has what they leave: the buffers are taken from it while they are needed.
file_buffer::file_buffer() : slot_(-1), own_(new char[file_buffer_size]), data_(own_.get()) {}

file_buffer::~file_buffer() = default;

} // namespace quendix
