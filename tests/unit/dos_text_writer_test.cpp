#include "userfile/dos_text_writer.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace quendix;

namespace {

std::string contents(int fd) {
    std::string bytes;
    char buffer[4096];
    // Duplicated descriptors share one file offset, which the writer has left behind its last
    // byte, so reading has to start with a seek.
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

} // namespace

TEST(DosTextWriter, LineFeedsGoOutAsCarriageReturnLineFeed) {
    const std::string big(dos_text_writer::buffer_size + 1000, 'z');
    FILE* file = std::tmpfile();
    const int fd = dup(fileno(file));
    {
        dos_text_writer writer(dup(fd));
        ASSERT_TRUE(writer.write("one\n"));
        ASSERT_TRUE(writer.write(std::string("t\0o\n", 4)));
        // More than one buffer's worth goes out in full and in order.
        ASSERT_TRUE(writer.write(big + "\nend"));
        ASSERT_TRUE(writer.close_forced_to_disk());
    }
    EXPECT_EQ(contents(fd), std::string("one\r\nt\0o\r\n", 10) + big + "\r\nend");
    close(fd);
    std::fclose(file);
}

TEST(DosTextWriter, FailureIsKeptWithItsErrorNumber) {
    const int fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    dos_text_writer writer(fd);
    EXPECT_TRUE(writer.write("buffered\n"));
    EXPECT_FALSE(writer.close_forced_to_disk());
    EXPECT_EQ(writer.error(), ENOSPC);
    EXPECT_FALSE(writer.write("after\n"));
}

TEST(DosTextWriter, WriteThatFillsTheBufferReportsAtOnce) {
    const int fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    dos_text_writer writer(fd);
    EXPECT_FALSE(writer.write(std::string(dos_text_writer::buffer_size, 'a')));
    EXPECT_EQ(writer.error(), ENOSPC);
}
