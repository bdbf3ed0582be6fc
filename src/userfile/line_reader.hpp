#pragma once
#include "userfile/file_system.hpp"

#include <cstddef>
#include <string>

namespace quendix {

// Reads lines of an MS-DOS text file: carriage returns are dropped wherever
// they stand, a line feed ends a line, a byte 0x1A ends the data.
class dos_line_reader {
  public:
    // A read delivers at most this many characters.
    static constexpr std::size_t max_read = 78;

    enum class outcome { line, end_of_data, error };

    explicit dos_line_reader(fs::file_handle file) : file_(file) {}

    // Fills `line` with the characters up to and including the next line
    // feed, or with max_read characters, whichever comes first, without
    // looking further. A read that meets the end of the data reports
    // end_of_data even when it delivered characters.
    outcome read_line(std::string& line);

    // The error number of the failed read.
    int error() const { return error_; }

  private:
    enum : int { no_more = -1, failed = -2 };
    int next_byte();

    fs::file_handle file_;
    char buffer_[4096];
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    bool at_end_ = false;
    int error_ = 0;
};

} // namespace quendix
