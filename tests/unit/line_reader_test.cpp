#include "userfile/line_reader.hpp"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace quendix;
using outcome = dos_line_reader::outcome;

namespace {

// Every read until the data ends, with the characters each delivered.
std::vector<std::pair<outcome, std::string>> read_all(const std::string& bytes) {
    FILE* file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fflush(file);
    const int fd = dup(fileno(file));
    std::fclose(file);
    lseek(fd, 0, SEEK_SET);
    dos_line_reader reader(fd);
    std::vector<std::pair<outcome, std::string>> reads;
    std::string line;
    for (int i = 0; i < 100; ++i) {
        const outcome got = reader.read_line(line);
        reads.emplace_back(got, line);
        if (got != outcome::line) break;
    }
    close(fd);
    return reads;
}

const std::string x77(77, 'x');
const std::string x78(78, 'x');

} // namespace

TEST(LineReader, ReadingRules) {
    struct row {
        const char* name;
        std::string bytes;
        std::vector<std::pair<outcome, std::string>> reads;
    };
    const auto L = outcome::line;
    const auto E = outcome::end_of_data;
    std::string cr_between;
    for (int i = 0; i < 78; ++i) cr_between += "x\r";
    const row cases[] = {
        {"lines", "a\nb\n", {{L, "a\n"}, {L, "b\n"}, {E, ""}}},
        {"carriage returns dropped",
         "a\r\nb\r\r\n\rc\rd\n",
         {{L, "a\n"}, {L, "b\n"}, {L, "cd\n"}, {E, ""}}},
        {"empty", "", {{E, ""}}},
        {"last line without line feed", "a\nb", {{L, "a\n"}, {E, "b"}}},
        {"77 characters and line feed in one read", x77 + "\n", {{L, x77 + "\n"}, {E, ""}}},
        {"78 characters split from their line feed", x78 + "\n", {{L, x78}, {L, "\n"}, {E, ""}}},
        {"78th character does not look at the end", x78, {{L, x78}, {E, ""}}},
        {"carriage returns do not count", cr_between + "\n", {{L, x78}, {L, "\n"}, {E, ""}}},
        {"Ctrl-Z ends the data",
         std::string("ab\x1a"
                     "cd\n"),
         {{E, "ab"}}},
        {"Ctrl-Z after a line feed",
         "a\n\x1a"
         "b\n",
         {{L, "a\n"}, {E, ""}}},
        {"NUL is a character", std::string("a\0b\n", 4), {{L, std::string("a\0b\n", 4)}, {E, ""}}},
        {"across the read buffer",
         std::string(4095, '\r') + "ab\r\ncd\n",
         {{L, "ab\n"}, {L, "cd\n"}, {E, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_all(c.bytes), c.reads);
    }
}

TEST(LineReader, EndOfDataStaysEnded) {
    FILE* file = std::tmpfile();
    std::fputs("\x1a"
               "more\n",
               file);
    std::fflush(file);
    lseek(fileno(file), 0, SEEK_SET);
    dos_line_reader reader(fileno(file));
    std::string line;
    EXPECT_EQ(reader.read_line(line), outcome::end_of_data);
    EXPECT_EQ(reader.read_line(line), outcome::end_of_data);
    EXPECT_EQ(line, "");
    std::fclose(file);
}

TEST(LineReader, ReadErrorIsNotTheEndOfData) {
    const int fd = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    dos_line_reader reader(fd);
    std::string line;
    EXPECT_EQ(reader.read_line(line), outcome::error);
    EXPECT_EQ(reader.error(), EISDIR);
    close(fd);
}
