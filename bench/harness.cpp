// Measuring helper for bench/run: interleaved wall time of several commands,
// the peak memory of one, the bytes a command sends to a pseudo-terminal,
// and the cost of the two kinds of fsync the command makes.
//
//   harness timing RUNS FIXTURE DIR -- [pty] COMMAND... [-- [pty] COMMAND...]...
//       prints: the median wall time of each command in µs, one line each
//       ("pty" first: the command's output goes to an 80 x 25 pseudo-terminal),
//       each command's file first taken out of the page cache
//   harness peak RUNS FIXTURE DIR -- COMMAND...
//       prints: the median peak resident memory in KiB (VmHWM at the exit),
//       the command's file first taken out of the page cache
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
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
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
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) fail("cannot read " + path);
    std::string bytes;
    char buffer[1 << 16];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0) fail("cannot read " + path);
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return bytes;
}

void write_whole(const std::string& path, const std::string& bytes, bool sync) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) fail("cannot create " + path);
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) fail("cannot write " + path);
        done += static_cast<std::size_t>(n);
    }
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

// The words after the first "--", split at each further "--".
std::vector<std::vector<std::string>> commands_after(const std::vector<std::string>& args,
                                                     std::size_t from) {
    std::vector<std::vector<std::string>> commands;
    for (std::size_t i = from; i < args.size(); ++i) {
        if (args[i] == "--")
            commands.emplace_back();
        else if (!commands.empty())
            commands.back().push_back(args[i]);
    }
    for (const auto& c : commands)
        if (c.empty() || (c.size() == 1 && c[0] == "pty"))
            throw std::runtime_error("an empty command");
    if (commands.empty()) throw std::runtime_error("no command");
    return commands;
}

void check_status(int status, const std::string& name) {
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(name + " did not end with status 0");
}

// A fresh pseudo-terminal of the given size; its master side.
int open_pty(int columns, int rows, std::string& slave_name) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) fail("posix_openpt");
    slave_name = ptsname(master);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (ioctl(master, TIOCSWINSZ, &size) != 0) fail("TIOCSWINSZ");
    return master;
}

// In the child: the slave as controlling terminal and all three standard
// descriptors, and a UTF-8 terminal that draws in colour, whatever the
// caller's TERM and locale.
void become_pty_child(const std::string& slave_name) {
    setsid();
    const int slave = open(slave_name.c_str(), O_RDWR);
    if (slave < 0) _exit(126);
    ioctl(slave, TIOCSCTTY, 0);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(slave, fd);
    if (slave > STDERR_FILENO) close(slave);
    setenv("TERM", "xterm", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
}

void output_to_null() {
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0) _exit(126);
}

// Reads the master until the child's last descriptor of the slave is closed.
long long drain(int master) {
    long long bytes = 0;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) {
            bytes += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return bytes;
        }
    }
}

// One run from fork to the end of the wait; the fresh copy of the file and
// the terminal are made before the clock starts.
long long run_once(const std::string& fixture_bytes, const std::string& dir,
                   std::vector<std::string> command) {
    if (chdir(dir.c_str()) != 0) fail("cannot enter " + dir);
    write_whole("USERINFO.DAT", fixture_bytes, false);
    const bool on_pty = command[0] == "pty";
    if (on_pty) command.erase(command.begin());
    std::string slave_name;
    const int master = on_pty ? open_pty(80, 25, slave_name) : -1;
    std::vector<char*> argv = c_argv(command);

    const auto start = clock_type::now();
    const pid_t pid = fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        if (on_pty)
            become_pty_child(slave_name);
        else
            output_to_null();
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (on_pty) drain(master);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) fail("waitpid");
    const auto stop = clock_type::now();
    if (on_pty) close(master);
    check_status(status, command[0]);
    return micros(stop - start);
}

// The command's file taken out of the page cache, as after a reboot. How a
// file came into the cache moves what the kernel maps at each fault around
// it, and how long its start takes: a binary just written by the linker was
// mapped 40 KiB smaller here than one read back from the disk, and started
// up to 40 µs slower. Read back, every command is measured alike, as a
// sysop's installed copy runs.
void evict_from_page_cache(const std::string& command) {
    std::string path = command;
    if (command.find('/') == std::string::npos) {
        const char* const search = std::getenv("PATH");
        std::string dirs = search != nullptr ? search : "";
        for (std::size_t from = 0; from <= dirs.size();) {
            std::size_t to = dirs.find(':', from);
            if (to == std::string::npos) to = dirs.size();
            const std::string candidate = dirs.substr(from, to - from) + "/" + command;
            if (access(candidate.c_str(), X_OK) == 0) {
                path = candidate;
                break;
            }
            from = to + 1;
        }
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot open " + path);
    // On the disk first: the kernel keeps pages not yet written back, and
    // the linker's are for half a minute.
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

int timing(const std::vector<std::string>& args) {
    if (args.size() < 5) throw std::runtime_error("usage: timing RUNS FIXTURE DIR -- A [-- B]...");
    const int runs = std::stoi(args[0]);
    const std::string fixture_bytes = read_whole(args[1]);
    const auto commands = commands_after(args, 3);
    const std::size_t n = commands.size();
    // One directory each, absolute, as each run enters one of them in turn.
    std::vector<std::string> dirs;
    for (std::size_t c = 0; c < n; ++c) {
        dirs.push_back(std::filesystem::absolute(args[2]) / std::to_string(c));
        std::filesystem::create_directories(dirs.back());
    }

    // Every command read back from the disk, then the page cache and the
    // directories' first entries settle before counting.
    for (const std::vector<std::string>& command : commands)
        evict_from_page_cache(command[0] == "pty" ? command[1] : command[0]);
    for (int i = 0; i < 3; ++i)
        for (std::size_t c = 0; c < n; ++c) run_once(fixture_bytes, dirs[c], commands[c]);

    std::vector<std::vector<long long>> wall(n);
    for (int i = 0; i < runs; ++i) {
        // Each round starts with another command, so that none always
        // follows the same one.
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t c = (static_cast<std::size_t>(i) + k) % n;
            wall[c].push_back(run_once(fixture_bytes, dirs[c], commands[c]));
        }
    }
    for (std::size_t c = 0; c < n; ++c) std::printf("%lld\n", median(wall[c]));
    return 0;
}

// The peak resident memory of the process after its exec, read at its exit
// while it is held there. ru_maxrss cannot tell it: the kernel counts the
// forked copy of this process into it.
long long peak_once(const std::string& fixture_bytes, std::vector<std::string>& command) {
    write_whole("USERINFO.DAT", fixture_bytes, false);
    std::vector<char*> argv = c_argv(command);
    const pid_t pid = fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        output_to_null();
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // Stopped after the exec.
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) fail("waitpid at exec");
    if (ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL) != 0)
        fail("PTRACE_SETOPTIONS");
    long long peak = -1;
    for (int pass_on = 0;;) {
        if (ptrace(PTRACE_CONT, pid, nullptr, pass_on) != 0) fail("PTRACE_CONT");
        if (waitpid(pid, &status, 0) != pid) fail("waitpid");
        if (WIFEXITED(status) || WIFSIGNALED(status)) break;
        pass_on = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            const std::string proc = read_whole("/proc/" + std::to_string(pid) + "/status");
            const std::size_t at = proc.find("VmHWM:");
            if (at != std::string::npos) peak = std::atoll(proc.c_str() + at + 6);
        } else {
            pass_on = WSTOPSIG(status);
        }
    }
    check_status(status, command[0]);
    if (peak < 0) throw std::runtime_error("no VmHWM for " + command[0]);
    return peak;
}

int peak(const std::vector<std::string>& args) {
    if (args.size() < 5) throw std::runtime_error("usage: peak RUNS FIXTURE DIR -- COMMAND");
    const int runs = std::stoi(args[0]);
    const std::string fixture_bytes = read_whole(args[1]);
    auto commands = commands_after(args, 3);
    if (chdir(args[2].c_str()) != 0) fail("cannot enter " + args[2]);
    evict_from_page_cache(commands[0][0]);
    std::vector<long long> peaks;
    for (int i = 0; i < runs; ++i) peaks.push_back(peak_once(fixture_bytes, commands[0]));
    std::printf("%lld\n", median(peaks));
    return 0;
}

int pty(const std::vector<std::string>& args) {
    if (args.size() < 6) throw std::runtime_error("usage: pty COLUMNS ROWS FIXTURE DIR -- COMMAND");
    const int columns = std::stoi(args[0]);
    const int rows = std::stoi(args[1]);
    const std::string fixture_bytes = read_whole(args[2]);
    const std::string dir = args[3];
    auto commands = commands_after(args, 4);

    if (chdir(dir.c_str()) != 0) fail("cannot enter " + dir);
    write_whole("USERINFO.DAT", fixture_bytes, false);
    std::string slave_name;
    const int master = open_pty(columns, rows, slave_name);
    std::vector<char*> argv = c_argv(commands[0]);

    const pid_t pid = fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        become_pty_child(slave_name);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    const long long bytes = drain(master);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) fail("waitpid");
    close(master);
    check_status(status, commands[0][0] + " on the terminal");
    std::printf("%lld\n", bytes);
    return 0;
}

// The same steps the command takes: the new file written and forced to disk,
// renamed over the old one, then the directory forced to disk.
int fsync_cost(const std::vector<std::string>& args) {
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
        if (argc < 2) throw std::runtime_error("usage: harness timing|peak|pty|fsync ...");
        const std::string mode = argv[1];
        const std::vector<std::string> args(argv + 2, argv + argc);
        if (mode == "timing") return timing(args);
        if (mode == "peak") return peak(args);
        if (mode == "pty") return pty(args);
        if (mode == "fsync") return fsync_cost(args);
        throw std::runtime_error("unknown mode " + mode);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "harness: %s\n", e.what());
        return 2;
    }
}
