#pragma once
#include <cstddef>
#include <memory>

namespace quendix {

// The bytes of the user files read or written in one call: 64 KiB, so that
// a long line costs few system calls, and 4 KiB on DOS, where the program,
// its data and its stack share 64 KiB. CMakeLists.txt sets it per platform.
inline constexpr std::size_t file_buffer_size = QUENDIX_FILE_BUFFER_SIZE;

// A buffer of that size. A run needs two at a time, the user file's and the
// new file's: those are set aside in the program, so that no run asks the
// heap for them; a third at once comes from the heap. Either way its pages
// are touched only as far as the data reaches. On DOS every one comes from
// the heap: set aside, they would take the heap's room in the segment.
class file_buffer {
  public:
    file_buffer();
    file_buffer(const file_buffer&) = delete;
    file_buffer& operator=(const file_buffer&) = delete;
    ~file_buffer();

    char* data() { return data_; }
    char& operator[](std::size_t i) { return data_[i]; }

  private:
    int slot_; // -1 for one from the heap
    std::unique_ptr<char[]> own_;
    char* data_;
};

} // namespace quendix
