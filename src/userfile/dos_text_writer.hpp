#pragma once
#include "userfile/file_buffer_size.hpp"
#include "userfile/file_system.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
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

    explicit dos_text_writer(file_handle file) : file_(file), pending_(new char[buffer_size]) {}
    dos_text_writer(const dos_text_writer&) = delete;
    dos_text_writer& operator=(const dos_text_writer&) = delete;
    ~dos_text_writer() { close(); }

    bool write(std::string_view text);
    // Takes back what was written since the last line feed, so that the
    // file ends with a whole line; a long line may already be in the file,
    // which is then cut. After a failed write the file is cut behind the
    // last line that surely reached it.
    bool drop_unfinished_line();
    // Everything out, forced to disk; the file is closed whatever happens.
    bool finish();
    // Whatever is buffered goes out, then the file is closed; false where
    // any write failed, so that the file lacks some of what was written.
    bool close();

    // The error number of the failure; 0 where the failed call left none.
    int error() const { return error_; }

  private:
    bool flush();
    bool put(std::string_view bytes);
    bool fail();

    file_handle file_;
    // On the heap: its pages are touched only as far as the text reaches.
    std::unique_ptr<char[]> pending_;
    std::size_t pending_size_ = 0;
    // Bytes handed to the file, and where in it the unfinished line begins.
    std::uint64_t flushed_ = 0;
    std::uint64_t line_start_ = 0;
    // The end of the last whole line known to be in the file.
    std::uint64_t whole_lines_out_ = 0;
    // What the file may grow by before its file system's space is looked at.
    std::uint64_t room_ = 0;
    bool failed_ = false;
    int error_ = 0;
};

} // namespace quendix
