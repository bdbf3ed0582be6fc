/* The least the job can cost: the same update of USERINFO.DAT as quendix,
 * with the same file bytes, the same lock, the same two fsyncs and the same
 * link and rename, and nothing else. No screen, no report of the old values,
 * none of the checks against planted links, odd file types or a full disk.
 * bench/run measures quendix against it and checks that both leave the same
 * bytes behind.
 *
 *   floor SECURITY_LEVEL TIME_LEFT     (either may be "": that line is kept)
 *
 * Status 0 when done, 1 on any failure (the message on standard error).
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { buffer_size = 1 << 16, lines_in_user_file = 18, time_left_line = 8, level_line = 12 };

static char in_buffer[buffer_size];
static char out_buffer[buffer_size];
static size_t out_length;
static int out_fd = -1;

static void fail(const char *what) {
    fprintf(stderr, "floor: %s: %s\n", what, errno ? strerror(errno) : "failed");
    if (out_fd >= 0) unlink("USERINFO.NEW");
    _exit(1);
}

static void write_all(const char *bytes, size_t n) {
    while (n > 0) {
        const ssize_t done = write(out_fd, bytes, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) fail("write USERINFO.NEW");
        bytes += done;
        n -= (size_t)done;
    }
}

static void put(const char *bytes, size_t n) {
    if (out_length + n > buffer_size) {
        write_all(out_buffer, out_length);
        out_length = 0;
        if (n > buffer_size) {
            write_all(bytes, n);
            return;
        }
    }
    memcpy(out_buffer + out_length, bytes, n);
    out_length += n;
}

/* Carriage returns are dropped wherever they stand. */
static void put_without_cr(const char *from, const char *to) {
    while (from < to) {
        const char *cr = memchr(from, '\r', (size_t)(to - from));
        const char *end = cr ? cr : to;
        put(from, (size_t)(end - from));
        from = cr ? cr + 1 : to;
    }
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fputs("usage: floor SECURITY_LEVEL TIME_LEFT\n", stderr);
        return 1;
    }
    const char *new_value[lines_in_user_file + 1] = {0};
    if (argv[2][0]) new_value[time_left_line] = argv[2];
    if (argv[1][0]) new_value[level_line] = argv[1];

    const int dir_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) fail("open .");
    const int in_fd = open("USERINFO.DAT", O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (in_fd < 0 || fstat(in_fd, &st) != 0) fail("open USERINFO.DAT");
    out_fd = open("USERINFO.NEW", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out_fd < 0) fail("create USERINFO.NEW");
    /* The turn: the new file itself, write-locked until it is installed. */
    struct flock lock = {.l_type = F_WRLCK, .l_whence = SEEK_SET};
    if (fcntl(out_fd, F_OFD_SETLK, &lock) != 0) fail("lock USERINFO.NEW");
    if (fchmod(out_fd, st.st_mode & 0777) != 0) fail("fchmod USERINFO.NEW");

    int line = 1;
    while (line <= lines_in_user_file) {
        const ssize_t n = read(in_fd, in_buffer, sizeof in_buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("read USERINFO.DAT");
        errno = 0;
        if (n == 0) fail("USERINFO.DAT has fewer than 18 lines");
        const char *at = in_buffer;
        const char *const end = in_buffer + n;
        while (at < end && line <= lines_in_user_file) {
            const char *line_feed = memchr(at, '\n', (size_t)(end - at));
            const char *stop = line_feed ? line_feed : end;
            /* A Ctrl-Z ends the data, whatever follows it. */
            const char *ctrl_z = memchr(at, 0x1A, (size_t)(stop - at));
            if (ctrl_z) stop = ctrl_z;
            if (!new_value[line]) put_without_cr(at, stop);
            if (ctrl_z) fail("USERINFO.DAT has fewer than 18 lines");
            if (!line_feed) break;
            if (new_value[line]) put(new_value[line], strlen(new_value[line]));
            put("\r\n", 2);
            ++line;
            at = line_feed + 1;
        }
    }
    write_all(out_buffer, out_length);
    if (fsync(out_fd) != 0) fail("sync USERINFO.NEW");
    close(in_fd);

    if (unlink("USERINFO.BAK") != 0 && errno != ENOENT) fail("unlink USERINFO.BAK");
    if (link("USERINFO.DAT", "USERINFO.BAK") != 0) fail("link USERINFO.BAK");
    if (rename("USERINFO.NEW", "USERINFO.DAT") != 0) fail("rename USERINFO.NEW");
    if (fsync(dir_fd) != 0) fail("sync .");
    if (close(out_fd) != 0) fail("close USERINFO.NEW");
    return 0;
}
