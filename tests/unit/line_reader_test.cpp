#include "userfile/line_reader.hpp"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace quendix;
using outcome = dos_line_reader::outcome;

namespace {

// A descriptor open on a temporary file holding `bytes`, at its start.
int file_holding(const std::string& bytes) {
    FILE* file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fflush(file);
    // The duplicate keeps the temporary file alive after fclose. It shares the offset, which
    // writing has moved to the end, hence the seek below.
    const int fd = dup(fileno(file));
    std::fclose(file);
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// What a reader makes of the bytes: the whole lines, the characters of a
// line that never ended, how it stopped, and the longest chunk it handed out.
struct reading {
    std::vector<std::string> lines;
    std::string unfinished;
    outcome last = outcome::error;
    std::size_t longest_chunk = 0;
};

reading read_all(const std::string& bytes) {
    const int fd = file_holding(bytes);
    dos_line_reader reader(fd);
    reading r;
    std::string_view chunk;
    for (int i = 0; i < 100000; ++i) {
        r.last = reader.read_chunk(chunk);
        if (r.last == outcome::end_of_data || r.last == outcome::error) {
            EXPECT_EQ(chunk, "") << "the end comes without characters";
            break;
        }
        EXPECT_NE(chunk, "") << "a chunk that goes on is never empty";
        r.longest_chunk = std::max(r.longest_chunk, chunk.size());
        r.unfinished += chunk;
        if (r.last == outcome::line_ended) {
            r.lines.push_back(r.unfinished);
            r.unfinished.clear();
        }
    }
    close(fd);
    return r;
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

} // namespace

TEST(LineReader, ReadingRules) {
    struct row {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
        std::string unfinished;
    };
    constexpr std::size_t buffer = dos_line_reader::buffer_size;
    const std::string x78(78, 'x');
    const std::string long_line(2 * buffer + 1000, 'x');
    const row cases[] = {
        {"lines", "a\nb\n", {"a\n", "b\n"}, ""},
        {"carriage returns dropped", "a\r\nb\r\r\n\rc\rd\n", {"a\n", "b\n", "cd\n"}, ""},
        {"empty", "", {}, ""},
        {"last line without line feed", "a\nb", {"a\n"}, "b"},
        {"77 characters", std::string(77, 'x') + "\n", {std::string(77, 'x') + "\n"}, ""},
        {"78 characters", x78 + "\nb\n", {x78 + "\n", "b\n"}, ""},
        {"79 characters", std::string(79, 'x') + "\n", {std::string(79, 'x') + "\n"}, ""},
        {"longer than the read buffer", long_line + "\nb\n", {long_line + "\n", "b\n"}, ""},
        {"long line never ended", "a\n" + long_line, {"a\n"}, long_line},
        {"carriage returns take no room",
         repeated("x\r", buffer) + "\n",
         {std::string(buffer, 'x') + "\n"},
         ""},
        {"carriage return and line feed split by the read buffer",
         std::string(buffer - 1, 'a') + "\r\nb\n",
         {std::string(buffer - 1, 'a') + "\n", "b\n"},
         ""},
        {"only carriage returns in a whole read buffer",
         std::string(buffer + 1000, '\r') + "ab\r\ncd\n",
         {"ab\n", "cd\n"},
         ""},
        {"Ctrl-Z ends the data",
         "a\nb\x1a"
         "c\nd\n",
         {"a\n"},
         "b"},
        {"Ctrl-Z after a line feed",
         "a\n\x1a"
         "b\n",
         {"a\n"},
         ""},
        {"Ctrl-Z in a long line", long_line + "\x1a\n", {}, long_line},
        // The data behind it reaches into later reads, which must not be made.
        {"Ctrl-Z beyond the first read, lines behind it",
         long_line + "\nb\x1a" + long_line + "\nc\n",
         {long_line + "\n"},
         "b"},
        {"NUL is a character", std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const reading r = read_all(c.bytes);
        EXPECT_EQ(r.lines, c.lines);
        EXPECT_EQ(r.unfinished, c.unfinished);
        EXPECT_EQ(r.last, outcome::end_of_data);
        // However long the line, a chunk is at most one read buffer.
        EXPECT_LE(r.longest_chunk, buffer);
    }
}

TEST(LineReader, EndOfDataStaysEnded) {
    const int fd = file_holding("\x1a"
                                "more\n");
    dos_line_reader reader(fd);
    std::string_view chunk = "left over";
    EXPECT_EQ(reader.read_chunk(chunk), outcome::end_of_data);
    EXPECT_EQ(reader.read_chunk(chunk), outcome::end_of_data);
    EXPECT_EQ(chunk, "");
    close(fd);
}

TEST(LineReader, ReadErrorIsNotTheEndOfData) {
    const int fd = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    dos_line_reader reader(fd);
    std::string_view chunk;
    EXPECT_EQ(reader.read_chunk(chunk), outcome::error);
    EXPECT_EQ(reader.error(), EISDIR);
    close(fd);
}
