// Measuring helper for bench/run: interleaved wall time and peak memory of two
// commands, bytes a command sends to a pseudo-terminal, and the cost of the
// two kinds of fsync the command makes.
//
//   harness timing RUNS FIXTURE DIR_A DIR_B -- COMMAND_A... -- COMMAND_B...
//       prints: median_wall_us_a median_wall_us_b median_maxrss_kb_a median_maxrss_kb_b
//   harness pty COLUMNS ROWS FIXTURE DIR -- COMMAND...
//       prints: bytes read from the master until the slave side closed
//   harness fsync RUNS FIXTURE DIR
//       prints: median_file_fsync_us median_dir_fsync_us

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_whole(const std::string& path, const std::string& bytes, bool sync) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) fail("cannot create " + path);
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        fail("cannot write " + path);
    if (sync && fsync(fd) != 0) fail("cannot fsync " + path);
    close(fd);
}

long long median(std::vector<long long> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

long long micros(clock_type::duration d) {
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

std::vector<char*> c_argv(std::vector<std::string>& args) {
    std::vector<char*> out;
    for (auto& a : args) out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}

struct one_run {
    long long wall_us;
    long long maxrss_kb;
};

// The fresh copy of the file is made before the clock starts.
one_run run_once(const std::string& fixture_bytes, const std::string& dir,
                 std::vector<std::string>& command) {
    if (chdir(dir.c_str()) != 0) fail("cannot enter " + dir);
    write_whole("USERINFO.DAT", fixture_bytes, false);

    std::vector<char*> argv = c_argv(command);

    // fork, not posix_spawn: a child sharing this process's memory until exec
    // would report this process's resident size as its own peak.
    const auto start = clock_type::now();
    const pid_t pid = fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0) _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) fail("wait4");
    const auto stop = clock_type::now();

    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(command[0] + " did not end with status 0");
    return {micros(stop - start), usage.ru_maxrss};
}

int timing(std::vector<std::string> args) {
    if (args.size() < 7)
        throw std::runtime_error("usage: timing RUNS FIXTURE DIR_A DIR_B -- A -- B");
    const int runs = std::stoi(args[0]);
    const std::string fixture_bytes = read_whole(args[1]);
    // Absolute, as each run enters one of them in turn.
    const std::string dirs[2] = {std::filesystem::absolute(args[2]),
                                 std::filesystem::absolute(args[3])};
    std::vector<std::string> commands[2];
    int which = -1;
    for (std::size_t i = 4; i < args.size(); ++i) {
        if (args[i] == "--" && which < 1) {
            ++which;
        } else if (which >= 0) {
            commands[which].push_back(args[i]);
        }
    }
    if (commands[0].empty() || commands[1].empty())
        throw std::runtime_error("two commands are needed");

    // Page cache and the directories' first entries settle before counting.
    for (int i = 0; i < 5; ++i)
        for (int c = 0; c < 2; ++c) run_once(fixture_bytes, dirs[c], commands[c]);

    std::vector<long long> wall[2];
    std::vector<long long> rss[2];
    for (int i = 0; i < runs; ++i) {
        // Each pair swaps its order, so neither command always follows the other.
        for (int k = 0; k < 2; ++k) {
            const int c = (i % 2 == 0) ? k : 1 - k;
            const one_run r = run_once(fixture_bytes, dirs[c], commands[c]);
            wall[c].push_back(r.wall_us);
            rss[c].push_back(r.maxrss_kb);
        }
    }
    std::printf("%lld %lld %lld %lld\n", median(wall[0]), median(wall[1]), median(rss[0]),
                median(rss[1]));
    return 0;
}

int pty(std::vector<std::string> args) {
    if (args.size() < 6) throw std::runtime_error("usage: pty COLUMNS ROWS FIXTURE DIR -- COMMAND");
    winsize size{};
    size.ws_col = static_cast<unsigned short>(std::stoi(args[0]));
    size.ws_row = static_cast<unsigned short>(std::stoi(args[1]));
    const std::string fixture_bytes = read_whole(args[2]);
    const std::string dir = args[3];
    std::vector<std::string> command(args.begin() + 5, args.end());
    if (args[4] != "--" || command.empty()) throw std::runtime_error("pty: no command");

    if (chdir(dir.c_str()) != 0) fail("cannot enter " + dir);
    write_whole("USERINFO.DAT", fixture_bytes, false);

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) fail("posix_openpt");
    const std::string slave_name = ptsname(master);
    std::vector<char*> argv = c_argv(command);

    const pid_t pid = fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        setsid();
        const int slave = open(slave_name.c_str(), O_RDWR);
        if (slave < 0) _exit(126);
        ioctl(slave, TIOCSCTTY, 0);
        ioctl(slave, TIOCSWINSZ, &size);
        for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(slave, fd);
        if (slave > STDERR_FILENO) close(slave);
        close(master);
        // A UTF-8 terminal the command draws on in colour, whatever the
        // caller's TERM and locale.
        setenv("TERM", "xterm", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        execvp(argv[0], argv.data());
        _exit(127);
    }

    // The master reports EIO once the child's last descriptor of the slave is closed.
    long long bytes = 0;
    char buffer[4096];
    std::string tail; // the end of the last read, for a request split between reads
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) {
            bytes += n;
            // Where the cursor went after one box character: the column a
            // terminal that draws it one column wide reports.
            tail.append(buffer, static_cast<std::size_t>(n));
            for (auto at = tail.find("\x1b[6n"); at != std::string::npos;
                 at = tail.find("\x1b[6n", at + 1))
                if (write(master, "\x1b[1;2R", 6) != 6) fail("answering the terminal's request");
            if (tail.size() > 3) tail.erase(0, tail.size() - 3);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) fail("waitpid");
    close(master);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(command[0] + " did not end with status 0 on the terminal");
    std::printf("%lld\n", bytes);
    return 0;
}

// The same steps the command takes: the new file written and forced to disk,
// renamed over the old one, then the directory forced to disk.
int fsync_cost(std::vector<std::string> args) {
    if (args.size() != 3) throw std::runtime_error("usage: fsync RUNS FIXTURE DIR");
    const int runs = std::stoi(args[0]);
    const std::string fixture_bytes = read_whole(args[1]);
    if (chdir(args[2].c_str()) != 0) fail("cannot enter " + args[2]);

    std::vector<long long> file_us;
    std::vector<long long> dir_us;
    for (int i = 0; i < runs + 5; ++i) {
        const int fd = open("FSYNC.NEW", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) fail("cannot create FSYNC.NEW");
        if (write(fd, fixture_bytes.data(), fixture_bytes.size()) !=
            static_cast<ssize_t>(fixture_bytes.size()))
            fail("cannot write FSYNC.NEW");
        const auto t0 = clock_type::now();
        if (fsync(fd) != 0) fail("fsync of FSYNC.NEW");
        const auto t1 = clock_type::now();
        close(fd);
        if (rename("FSYNC.NEW", "FSYNC.DAT") != 0) fail("rename");
        const int dir_fd = open(".", O_RDONLY | O_DIRECTORY);
        if (dir_fd < 0) fail("cannot open .");
        const auto t2 = clock_type::now();
        if (fsync(dir_fd) != 0) fail("fsync of .");
        const auto t3 = clock_type::now();
        close(dir_fd);
        if (i >= 5) {
            file_us.push_back(micros(t1 - t0));
            dir_us.push_back(micros(t3 - t2));
        }
    }
    unlink("FSYNC.DAT");
    std::printf("%lld %lld\n", median(file_us), median(dir_us));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc < 2) throw std::runtime_error("usage: harness timing|pty|fsync ...");
        const std::string mode = argv[1];
        std::vector<std::string> args(argv + 2, argv + argc);
        if (mode == "timing") return timing(args);
        if (mode == "pty") return pty(args);
        if (mode == "fsync") return fsync_cost(args);
        throw std::runtime_error("unknown mode " + mode);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "harness: %s\n", e.what());
        return 2;
    }
}
