#include "userfile/update_user_info.hpp"

#include "console/ending.hpp"
#include "userfile/dos_text_writer.hpp"
#include "userfile/file_failure.hpp"
#include "userfile/line_reader.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quendix {
namespace {

constexpr int lines_in_user_file = 18;
constexpr int time_left_line = 8;
constexpr int security_level_line = 12;

// The user file, open for reading. Only a regular file will do: a directory
// or a device would fail later or block, and the rename would install it.
int open_user_file(const char* name, struct stat& st) {
    const int fd = ::open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    int error = 0;
    if (fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// The new file, created with the user file's permissions (which may guard a
// password) and, for root, its owner. A link planted under the new name is
// not followed, and an old new file is emptied only once it is known to be
// a regular file of its own: a second name would carry our writes elsewhere.
int open_new_file(const char* name, const struct stat& like) {
    const mode_t wanted = like.st_mode & 07777;
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC,
                          wanted & 0777);
    if (fd < 0) return -1;
    struct stat st {};
    int error = 0;
    if (fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = EINVAL;
    } else if (st.st_nlink > 1) {
        error = EMLINK;
    } else {
        // Some file systems keep no owners or permissions: a refusal counts
        // only where the file is left with another owner, or wider open.
        if (geteuid() == 0 && fchown(fd, like.st_uid, like.st_gid) != 0) {
            error = errno;
            if (fstat(fd, &st) == 0 && st.st_uid == like.st_uid && st.st_gid == like.st_gid)
                error = 0;
        }
        if (error == 0 && fchmod(fd, wanted) != 0) {
            error = errno;
            if (fstat(fd, &st) == 0 && (st.st_mode & 07777 & ~wanted) == 0) error = 0;
        }
        if (error == 0 && ftruncate(fd, 0) != 0) error = errno;
    }
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void show_change(console& con, int row, std::string_view old_label, std::string_view old_value,
                 std::string_view new_label, std::string_view new_value) {
    con.move_cursor(20, row);
    con.set_text_colour(light_cyan);
    con.write_text(old_label);
    con.set_text_colour(white);
    con.write_text(old_value);
    con.set_text_colour(light_cyan);
    con.move_cursor(20, row + 1);
    con.write_text(new_label);
    con.set_text_colour(white);
    con.write_text(new_value);
    con.write_text("\n");
}

[[noreturn]] void abort_short_file(console& con, text_attr startup_attribute, const char* name,
                                   int lines_read) {
    con.set_text_colour(light_red);
    con.write_text("Unexpected end of file\n");
    con.set_text_colour(yellow);
    con.write_text(name);
    con.write_text(" ");
    con.set_text_colour(light_red);
    con.write_text("should have ");
    con.set_text_colour(white);
    con.write_text("18 ");
    con.set_text_colour(light_red);
    con.write_text("lines, I only counted ");
    con.set_text_colour(white);
    con.write_text(std::to_string(lines_read));
    con.write_text("\n");
    failure_ending(con, startup_attribute);
}

} // namespace

void update_user_info(console& con, text_attr startup_attribute, const user_file_names& names,
                      std::string_view security_level, std::string_view time_left) {
    struct stat user_stat {};
    const int in = open_user_file(names.user_file, user_stat);
    if (in < 0) abort_on_file(con, startup_attribute, "Cannot open ", names.user_file, errno);

    const int out = open_new_file(names.new_file, user_stat);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        abort_on_file(con, startup_attribute, "Cannot open ", names.new_file, error);
    }

    dos_line_reader reader(in);
    dos_text_writer writer(out);
    std::string line;
    for (int number = 1; number <= lines_in_user_file; ++number) {
        const auto got = reader.read_line(line);
        if (got != dos_line_reader::outcome::line) {
            writer.close_quietly();
            ::close(in);
            if (got == dos_line_reader::outcome::error)
                abort_on_file(con, startup_attribute, "Cannot read ", names.user_file,
                              reader.error());
            abort_short_file(con, startup_attribute, names.user_file, number - 1);
        }
        bool written;
        if (number == security_level_line && !security_level.empty()) {
            show_change(con, 12, "Old Security Level: ", line,
                        "New Security Level: ", security_level);
            written = writer.write(security_level) && writer.write("\n");
        } else if (number == time_left_line && !time_left.empty()) {
            show_change(con, 14, "Old Time Left: ", line, "New Time Left: ", time_left);
            written = writer.write(time_left) && writer.write("\n");
        } else {
            written = writer.write(line);
        }
        if (!written) {
            writer.close_quietly();
            ::close(in);
            abort_on_file(con, startup_attribute, "Cannot write ", names.new_file, writer.error());
        }
    }
    ::close(in);
    if (!writer.finish())
        abort_on_file(con, startup_attribute, "Cannot write ", names.new_file, writer.error());
}

} // namespace quendix
