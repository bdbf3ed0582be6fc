#pragma once
#include "userfile/file_buffer.hpp"
#include "userfile/file_system.hpp"

#include <cstddef>
#include <string_view>

namespace quendix {

// Reads the lines of an MS-DOS text file: carriage returns are dropped
// wherever they stand, a line feed ends a line, a byte 0x1A ends the data.
// A line of any length comes in chunks of at most one buffer, so that the
// memory used stays the same however long a line is.
class dos_line_reader {
  public:
    enum class outcome {
        line_goes_on, // the chunk is part of a line; more of it follows
        line_ended,   // the chunk ends with the line's line feed
        end_of_data,  // no chunk: the data ended before another line feed
        error,
    };

    // Big enough that a long line costs few system calls.
    static constexpr std::size_t buffer_size = file_buffer_size;

    explicit dos_line_reader(file_handle file) : file_(file) {}

    // Points `chunk` at the next characters of the current line, up to and
    // including its line feed, or as far as the data read so far reaches;
    // they stay valid until the next call. After end_of_data, whatever came
    // since the last line feed belongs to a line that never ended.
    outcome read_chunk(std::string_view& chunk);

    // The error number of the failed read.
    int error() const { return error_; }

  private:
    file_handle file_;
    file_buffer buffer_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    bool at_end_ = false;
    int error_ = 0;
};

} // namespace quendix
