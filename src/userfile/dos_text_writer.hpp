#pragma once
#include "userfile/file_buffer.hpp"
#include "userfile/file_system.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quendix {

// Writes an MS-DOS text file through one buffer: every line feed goes out
// as carriage return and line feed. Each failure is kept with its error
// number; nothing written after a failure reaches the file. The file never
// takes the blocks its file system keeps for root.
class dos_text_writer {
  public:
    // Bytes go to the file in writes of this size.
    static constexpr std::size_t buffer_size = file_buffer_size;

    explicit dos_text_writer(file_handle file) : file_(file) {}
    dos_text_writer(const dos_text_writer&) = delete;
    dos_text_writer& operator=(const dos_text_writer&) = delete;
    ~dos_text_writer() { close_unforced(); }

    bool write(std::string_view text);
    // Everything out and forced to disk, then the file closed whatever
    // happens; false where any of it failed.
    bool close_forced_to_disk();

    // The error number of the failure; 0 where the failed call left none.
    int error() const { return error_; }

  private:
    // Whatever is buffered goes out, not forced to disk, then the file is
    // closed; false where any write failed.
    bool close_unforced();
    bool flush();
    bool put(std::string_view bytes);
    bool fail();

    file_handle file_;
    file_buffer pending_;
    std::size_t pending_size_ = 0;
    // What the file may grow by before its file system's space is looked at.
    std::uint64_t room_ = 0;
    bool failed_ = false;
    int error_ = 0;
};

} // namespace quendix
