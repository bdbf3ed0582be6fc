// Two mounts of one directory stand for two machines sharing the board's
// directory: FUSE mounts by bindfs, with and without the locks carried to
// the directory underneath, and sshfs over ssh to an OpenSSH server of the
// test's own in a network namespace of its own. Each is mounted with the
// caches off, as the README tells sysops. Two bind mounts, one file system
// under two paths, stand for two Windows machines under Wine. Runs on both sides take turns:
// every run completes, no update is lost, and a killed run's file is taken
// over by the next run on the other side within the ten seconds.
#include "strace_injection.hpp"
#include "support/run_process.hpp"
#include "support/sample.hpp"
#include "support/scratch_dir.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quendix::testing;

namespace {

using clock_type = std::chrono::steady_clock;
using values = run_values;

bool have(const char* program) {
    return run_process("/", {"sh", "-c", std::string("command -v ") + program}).status == 0;
}

bool run_ok(const std::vector<std::string>& argv) {
    return run_process("/", argv).status == 0;
}

// The caches a sysop's mount must turn off: else one side sees the size or
// absence of a file the other side has just changed.
const std::string no_caches = "attr_timeout=0,entry_timeout=0,negative_timeout=0";

enum class mount_kind { bind, bindfs_with_locks, bindfs_without_locks, sshfs };

std::string name_of(mount_kind kind) {
    switch (kind) {
    case mount_kind::bind:
        return "BindMounts";
    case mount_kind::bindfs_with_locks:
        return "BindfsWithLocks";
    case mount_kind::bindfs_without_locks:
        return "BindfsWithoutLocks";
    case mount_kind::sshfs:
        return "Sshfs";
    }
    return "?";
}

// The directory of the board, its two mounts, and for sshfs the server;
// all gone again when it goes.
class two_machines {
  public:
    explicit two_machines(mount_kind kind) : kind_(kind) {
        if (geteuid() != 0) {
            failure_ = "mounting needs root";
            return;
        }
        // Wine keeps every share mode in its one server, by device and inode:
        // through two FUSE mounts one file is two there, so two Wine
        // processes stand for two machines without the file server that
        // makes their share modes meet. Two bind mounts, one file system
        // under two paths, are what Wine can show.
        if (windows_build() && kind != mount_kind::bind) {
            failure_ = "Windows build: two FUSE mounts show Wine two files where a share's "
                       "server would show one";
            return;
        }
        if (kind != mount_kind::bind && access("/dev/fuse", R_OK | W_OK) != 0) {
            failure_ = "no /dev/fuse";
            return;
        }
        std::filesystem::create_directories(home_ / "board");
        std::filesystem::create_directories(home_ / "a");
        std::filesystem::create_directories(home_ / "b");
        if (kind == mount_kind::sshfs) {
            start_server();
        } else if (kind != mount_kind::bind && !have("bindfs")) {
            failure_ = "bindfs is not installed";
        }
        if (!failure_.empty()) return;
        for (const char* side : {"a", "b"}) {
            if (!mount_side(home_ / side)) {
                failure_ = std::string("cannot mount side ") + side;
                return;
            }
            mounted_.push_back(home_ / side);
        }
    }
    ~two_machines() {
        for (const auto& point : mounted_)
            if (kind_ == mount_kind::bind ||
                (!run_ok({"fusermount3", "-u", point}) && !run_ok({"fusermount", "-u", point})))
                run_ok({"umount", "-l", point});
        if (server_pid_ > 0) {
            kill(server_pid_, SIGTERM);
            run_ok({"sh", "-c", "sleep 0.2"});
        }
        if (!netns_.empty()) run_ok({"ip", "netns", "delete", netns_});
    }
    two_machines(const two_machines&) = delete;
    two_machines& operator=(const two_machines&) = delete;

    const std::string& failure() const { return failure_; }
    std::filesystem::path board() const { return home_ / "board"; }
    std::filesystem::path side(int which) const { return home_ / (which == 0 ? "a" : "b"); }
    const scratch_dir& board_dir() const { return home_; }

  private:
    bool mount_side(const std::filesystem::path& point) {
        if (kind_ == mount_kind::bind) return run_ok({"mount", "--bind", board(), point});
        if (kind_ == mount_kind::sshfs) {
            return run_ok({sshfs_, "-o",
                           no_caches + ",dir_cache=no,ssh_command=ip netns exec " + netns_ +
                               " ssh -F " + (home_ / "ssh_config").string(),
                           "root@127.0.0.1:" + board().string(), point});
        }
        std::vector<std::string> argv{"bindfs", "-o", no_caches};
        if (kind_ == mount_kind::bindfs_with_locks) {
            argv.push_back("--enable-lock-forwarding");
            argv.push_back("--multithreaded");
        }
        argv.push_back(board());
        argv.push_back(point);
        return run_ok(argv);
    }

    void start_server() {
        // Where fuse (2) is installed, tools/install-packages unpacks sshfs
        // here rather than remove it for fuse3.
        const std::string unpacked = "/var/cache/quendix-tests/sshfs/usr/bin/sshfs";
        sshfs_ = have("sshfs") ? "sshfs" : access(unpacked.c_str(), X_OK) == 0 ? unpacked : "";
        if (sshfs_.empty() || !std::filesystem::exists("/usr/sbin/sshd") || !have("ip")) {
            failure_ = "sshfs, OpenSSH's server or ip is not installed";
            return;
        }
        netns_ = "quendix26-" + std::to_string(getpid()) + "-" + std::to_string(++made_);
        const auto h = home_.path();
        if (!run_ok({"ip", "netns", "add", netns_}) ||
            !run_ok({"ip", "netns", "exec", netns_, "ip", "link", "set", "lo", "up"})) {
            failure_ = "cannot make a network namespace";
            netns_.clear();
            return;
        }
        std::filesystem::create_directories("/run/sshd");
        run_ok({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", h / "host_key"});
        run_ok({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", h / "client_key"});
        std::filesystem::copy_file(h / "client_key.pub", h / "authorized_keys");
        const std::string port = "2226";
        home_.write("sshd_config", "Port " + port + "\nListenAddress 127.0.0.1\nHostKey " +
                                       (h / "host_key").string() + "\nAuthorizedKeysFile " +
                                       (h / "authorized_keys").string() +
                                       "\nPermitRootLogin yes\nStrictModes no\nUsePAM no\n"
                                       "PidFile none\nSubsystem sftp internal-sftp\n");
        home_.write("ssh_config", "Host *\n  Port " + port + "\n  IdentityFile " +
                                      (h / "client_key").string() +
                                      "\n  StrictHostKeyChecking no\n  UserKnownHostsFile "
                                      "/dev/null\n  LogLevel ERROR\n  BatchMode yes\n");
        const pid_t pid = fork();
        if (pid == 0) {
            execlp("ip", "ip", "netns", "exec", netns_.c_str(), "/usr/sbin/sshd", "-D", "-e", "-f",
                   (h / "sshd_config").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        server_pid_ = pid;
        for (int i = 0; i < 100; ++i) {
            if (run_ok({"ip", "netns", "exec", netns_, "ssh", "-F", h / "ssh_config",
                        "root@127.0.0.1", "true"}))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        failure_ = "the ssh server did not answer";
    }

    static inline int made_ = 0;
    mount_kind kind_;
    scratch_dir home_;
    std::string failure_;
    std::string sshfs_;
    std::string netns_;
    pid_t server_pid_ = -1;
    std::vector<std::filesystem::path> mounted_;
};

std::string read_file(const std::filesystem::path& path) {
    std::string text;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
        fclose(f);
    }
    return text;
}

// Whether the text is 18 whole CR LF lines.
bool eighteen_lines(const std::string& text) {
    int lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            if (i == 0 || text[i - 1] != '\r') return false;
            ++lines;
        }
    return lines == 18 && !text.empty() && text.back() == '\n';
}

std::optional<values> shown_old(const std::string& plain) {
    values shown;
    for (const set_line& line : set_lines) {
        std::string label;
        for (const char32_t c : line.label) label += static_cast<char>(c);
        const std::regex old_row("Old " + label + ": ([^\n]*)");
        std::smatch found;
        if (!std::regex_search(plain, found, old_row)) return std::nullopt;
        shown.*line.value = found[1];
    }
    return shown;
}

struct one_run {
    values given;
    run_result result;
    double seconds = 0;
};

// What the runs' figures were, for the closing note: runs, failures, runs
// lost from the chain, "All Done!" for a value never installed, time.
struct tally {
    int runs = 0;
    int failed = 0;
    int lost = 0;
    int false_successes = 0;
    double seconds_per_run = 0;
};

std::vector<std::string> chain_problems(const two_machines& m, const std::vector<one_run>& runs,
                                        tally& t) {
    std::vector<std::string> problems;
    std::map<values, const one_run*> by_old;
    double seconds = 0;
    for (const auto& r : runs) {
        ++t.runs;
        seconds += r.seconds;
        if (r.result.status != 0) {
            ++t.failed;
            if (problems.size() < 3)
                problems.push_back("run " + r.given.security_level + " ended with status " +
                                   std::to_string(r.result.status) + ":\n" + r.result.out +
                                   r.result.err);
            continue;
        }
        const auto seen = shown_old(r.result.out);
        if (!seen || !by_old.emplace(*seen, &r).second)
            problems.push_back("run " + r.given.security_level + " saw what another saw:\n" +
                               r.result.out);
    }
    values installed = sample_values;
    values replaced = sample_values;
    std::size_t chained = 0;
    for (auto next = by_old.find(installed); next != by_old.end(); next = by_old.find(installed)) {
        replaced = installed;
        installed = next->second->given;
        by_old.erase(next);
        ++chained;
    }
    t.false_successes = static_cast<int>(by_old.size());
    t.lost = static_cast<int>(runs.size() - chained);
    t.seconds_per_run = runs.empty() ? 0 : seconds / static_cast<double>(runs.size());
    if (chained != runs.size())
        problems.push_back("only " + std::to_string(chained) + " of " +
                           std::to_string(runs.size()) + " runs form one chain");
    if (read_file(m.board() / "USERINFO.DAT") != sample_with(installed))
        problems.push_back("USERINFO.DAT is not what the last run installed");
    if (read_file(m.board() / "USERINFO.BAK") != sample_with(replaced))
        problems.push_back("USERINFO.BAK is not the file the last run replaced");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m.board()))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    if (names != std::vector<std::string>{"USERINFO.BAK", "USERINFO.DAT"})
        problems.push_back("entries left: " + std::to_string(names.size()));
    return problems;
}

void record(const char* what, const tally& t) {
    const std::string figures = std::to_string(t.runs) + " runs, " + std::to_string(t.failed) +
                                " failed, " + std::to_string(t.lost) + " lost, " +
                                std::to_string(t.false_successes) + " false successes, " +
                                std::to_string(static_cast<int>(t.seconds_per_run * 1000)) +
                                " ms a run";
    ::testing::Test::RecordProperty(what, figures);
    std::printf("%s: %s\n", what, figures.c_str());
}

struct mounts_case {
    mount_kind kind;
    // Runs on each side, and how many at once there.
    int runs_a_side;
    int at_once;
};

// Each name as a run on that side gives it, and as a descriptor's path
// tells it: what strace is to watch there.
std::vector<std::string> names_on_side(const two_machines& m, int side,
                                       const std::vector<const char*>& names) {
    std::vector<std::string> watched;
    for (const char* name : names) {
        watched.push_back(name);
        watched.push_back((m.side(side) / name).string());
    }
    return watched;
}

// Until the run started meanwhile has made its new file (10 s at most).
void wait_for_new_file(const two_machines& m) {
    const auto deadline = clock_type::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(m.board() / "USERINFO.NEW") && clock_type::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// A run on side a held up by the faults given, and, once it has made its
// new file, a run on side b: both must be in the chain.
void expect_slow_and_other_chained(const two_machines& m, const std::vector<std::string>& watched,
                                   const std::vector<injection>& faults) {
    one_run slow{{"SLOW-LEVEL", "1"}, {}};
    std::jthread first([&] {
        slow.result = run_quendix(m.side(0), {"SLOW-LEVEL", "1"}, strace_watching(watched, faults));
    });
    wait_for_new_file(m);
    one_run other{{"OTHER-LEVEL", "2"}, run_quendix(m.side(1), {"OTHER-LEVEL", "2"})};
    first.join();
    tally t;
    for (const auto& problem : chain_problems(m, {slow, other}, t)) ADD_FAILURE() << problem;
}

class SharedMounts : public ::testing::TestWithParam<mounts_case> {};

TEST_P(SharedMounts, RunsOnBothSidesTakeTurns) {
    const mounts_case& c = GetParam();
    const two_machines m(c.kind);
    if (!m.failure().empty()) GTEST_SKIP() << m.failure();
    m.board_dir().write("board/USERINFO.DAT", sample_text());

    std::atomic<bool> done = false;
    std::vector<std::string> seen_wrong;
    // Watched the whole time from the server's side: the user file whole,
    // and no file there without permission bits but a new file being made.
    std::jthread watcher([&] {
        while (!done) {
            const std::string text = read_file(m.board() / "USERINFO.DAT");
            if (!eighteen_lines(text) && seen_wrong.size() < 3)
                seen_wrong.push_back("USERINFO.DAT of " + std::to_string(text.size()) + " bytes");
            for (const char* name : {"USERINFO.DAT", "USERINFO.BAK"}) {
                struct stat st {};
                if (stat((m.board() / name).c_str(), &st) == 0 && (st.st_mode & 0777) == 0 &&
                    seen_wrong.size() < 3)
                    seen_wrong.push_back(std::string(name) + " of mode 000");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const int per_thread = c.runs_a_side / c.at_once;
    std::vector<one_run> runs(static_cast<std::size_t>(2 * c.runs_a_side));
    {
        std::vector<std::jthread> threads;
        for (int side = 0; side < 2; ++side)
            for (int t = 0; t < c.at_once; ++t)
                threads.emplace_back([&, side, t] {
                    for (int i = 0; i < per_thread; ++i) {
                        const int n = (side * c.at_once + t) * per_thread + i;
                        one_run& r = runs[static_cast<std::size_t>(n)];
                        r.given = {std::string(side == 0 ? "A" : "B") + std::to_string(n) +
                                       "-LEVEL",
                                   std::to_string(n + 1)};
                        const auto started = clock_type::now();
                        r.result =
                            run_quendix(m.side(side), {r.given.security_level, r.given.time_left});
                        r.seconds =
                            std::chrono::duration<double>(clock_type::now() - started).count();
                    }
                });
    }
    done = true;
    watcher.join();

    tally t;
    const auto problems = chain_problems(m, runs, t);
    record((name_of(c.kind) + "_" + std::to_string(c.at_once) + "_at_once").c_str(), t);
    for (const auto& wrong : seen_wrong) ADD_FAILURE() << "seen during the runs: " << wrong;
    for (const auto& problem : problems) ADD_FAILURE() << problem;
}

// A run on side a killed at each step of its work; the next run, on side b,
// completes within the ten seconds and installs its own file.
TEST_P(SharedMounts, KilledRunIsTakenOverFromTheOtherSide) {
    QUENDIX_REQUIRE_STRACE();
    const mounts_case& c = GetParam();
    if (c.at_once != 1) GTEST_SKIP() << "one kind of mount is enough once";
    const two_machines m(c.kind);
    if (!m.failure().empty()) GTEST_SKIP() << m.failure();
    const auto watched = names_on_side(m, 0, {"USERINFO.NEW", "USERINFO.DAT", "USERINFO.BAK"});
    const std::vector<std::pair<const char*, injection>> steps{
        {"new file made", {calls::change_mode, "signal=KILL", "1"}},
        {"new file written", {calls::force_to_disk, "signal=KILL", "1"}},
        {"backup linked", {calls::link, "signal=KILL", "1"}},
        {"installing", {calls::rename, "signal=KILL", "1"}},
    };
    for (const auto& [step, fault] : steps) {
        SCOPED_TRACE(step);
        m.board_dir().write("board/USERINFO.DAT", sample_text());
        std::filesystem::remove(m.board() / "USERINFO.BAK");
        const auto killed =
            run_quendix(m.side(0), {"KILLED-LEVEL", "1"}, strace_watching(watched, {fault}));
        EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.out << killed.err;

        const auto started = clock_type::now();
        const auto next = run_quendix(m.side(1), {"NEXT-LEVEL", "2"});
        const auto took = clock_type::now() - started;
        EXPECT_EQ(next.status, 0) << next.out << next.err;
        EXPECT_LT(took, std::chrono::seconds(10));
        EXPECT_EQ(read_file(m.board() / "USERINFO.DAT"), sample_with({"NEXT-LEVEL", "2"}));
        EXPECT_FALSE(std::filesystem::exists(m.board() / "USERINFO.NEW"));
    }
}

// Point by point, one side held up by a delay where the other could slip
// in: before it guards its new file, and before it installs it. Each time
// the other run waits, and both updates are in the chain.
TEST_P(SharedMounts, DelayedStepsDoNoDamage) {
    QUENDIX_REQUIRE_STRACE();
    const mounts_case& c = GetParam();
    if (c.at_once != 1) GTEST_SKIP() << "one kind of mount is enough once";
    const two_machines m(c.kind);
    if (!m.failure().empty()) GTEST_SKIP() << m.failure();
    const auto watched = names_on_side(m, 0, {"USERINFO.NEW", "USERINFO.DAT"});
    for (const auto& fault : {injection{calls::change_mode, "delay_enter=2000000", "1"},
                              injection{calls::rename, "delay_enter=2000000", "1"}}) {
        SCOPED_TRACE(fault.call.what);
        m.board_dir().write("board/USERINFO.DAT", sample_text());
        std::filesystem::remove(m.board() / "USERINFO.BAK");
        expect_slow_and_other_chained(m, watched, {fault});
    }
}

// Held up before its install for most of the others' patience, a run
// keeps its turn: it touches its file before its last look at it, so the
// run on the other side counts its patience again and waits for it.
TEST_P(SharedMounts, RunHeldUpBeforeItsInstallKeepsItsTurn) {
    QUENDIX_REQUIRE_STRACE();
    const mounts_case& c = GetParam();
    if (c.at_once != 1) GTEST_SKIP() << "one kind of mount is enough once";
    const two_machines m(c.kind);
    if (!m.failure().empty()) GTEST_SKIP() << m.failure();
    const auto watched = names_on_side(m, 0, {"USERINFO.NEW", "USERINFO.DAT", "USERINFO.BAK"});
    // Three seconds at the backup's link, one and a half at the rename:
    // four and a half since the file last changed by its writes.
    const std::vector<injection> held{{calls::link, "delay_enter=3000000", "1"},
                                      {calls::rename, "delay_enter=1500000", "1"}};
    m.board_dir().write("board/USERINFO.DAT", sample_text());
    expect_slow_and_other_chained(m, watched, held);
}

// Held up for longer than the others' patience, a run has lost its turn:
// the run on the other side takes it over and installs, and the next one
// holds the name with its file written when the held run goes on. Held
// after its backup, the held run finds under the new file's name a file of
// its own size, which a FUSE mount shows from the pages it keeps of the
// run's own; held inside its rename, it renames that file. Either way it
// must fail: no two runs that say "All Done!" saw the same values, and
// the user file is always some run's whole file.
TEST_P(SharedMounts, RunHeldUpPastThePatienceClaimsNoInstall) {
    QUENDIX_REQUIRE_STRACE();
    const mounts_case& c = GetParam();
    if (c.at_once != 1) GTEST_SKIP() << "one kind of mount is enough once";
    const two_machines m(c.kind);
    if (!m.failure().empty()) GTEST_SKIP() << m.failure();
    struct hold {
        const char* where;
        std::vector<const char*> names;
        injection fault;
    };
    for (const hold& h :
         {hold{"after its backup", {"USERINFO.BAK"}, {calls::open, "delay_enter=6000000", "1"}},
          hold{"in its rename",
               {"USERINFO.NEW", "USERINFO.DAT"},
               {calls::rename, "delay_enter=6000000", "1"}}}) {
        SCOPED_TRACE(h.where);
        const auto held_watch = names_on_side(m, 0, h.names);
        const auto last_watch = names_on_side(m, 1, {"USERINFO.NEW"});
        m.board_dir().write("board/USERINFO.DAT", sample_text());
        std::filesystem::remove(m.board() / "USERINFO.BAK");
        // Values of one length: files of one size.
        std::vector<one_run> runs{
            {{"HELD-LEVEL", "1"}, {}}, {{"TAKE-LEVEL", "2"}, {}}, {{"LAST-LEVEL", "3"}, {}}};
        std::jthread held([&] {
            runs[0].result =
                run_quendix(m.side(0), {"HELD-LEVEL", "1"}, strace_watching(held_watch, {h.fault}));
        });
        wait_for_new_file(m);
        // Takes the turn over after the patience and installs its own file.
        runs[1].result = run_quendix(m.side(1), {"TAKE-LEVEL", "2"});
        // Holds the name with its file written when the held run goes on.
        runs[2].result = run_quendix(
            m.side(1), {"LAST-LEVEL", "3"},
            strace_watching(last_watch, {{calls::force_to_disk, "delay_enter=4000000", "1"}}));
        held.join();

        std::map<values, std::string> seen_by;
        std::vector<values> known{sample_values};
        for (const auto& r : runs) known.push_back(r.given);
        for (const auto& r : runs) {
            if (r.result.status != 0) continue;
            const auto seen = shown_old(r.result.out);
            ASSERT_TRUE(seen) << r.result.out;
            EXPECT_NE(std::find(known.begin(), known.end(), *seen), known.end()) << r.result.out;
            const auto [earlier, first_to_see] = seen_by.emplace(*seen, r.given.security_level);
            EXPECT_TRUE(first_to_see) << r.given.security_level << " and " << earlier->second
                                      << " both said \"All Done!\" for the same values";
        }
        const std::string installed = read_file(m.board() / "USERINFO.DAT");
        EXPECT_TRUE(std::any_of(known.begin(), known.end(), [&](const values& v) {
            return installed == sample_with(v);
        })) << installed;
        // The taker ran while the held run's file stood unchanged: it has its turn.
        EXPECT_EQ(runs[1].result.status, 0) << runs[1].result.out << runs[1].result.err;
    }
}

// Another machine's file of the same size and mode put under the new
// file's name while the run is held up at its rename. Through a
// path-based FUSE mount the name shows the inode number of the run's own
// file, so only its bytes tell it is not ours: no success is claimed.
TEST_P(SharedMounts, NewFileSwappedFromTheOtherSideIsNoSuccess) {
    QUENDIX_REQUIRE_STRACE();
    const mounts_case& c = GetParam();
    if (c.at_once != 1) GTEST_SKIP() << "one kind of mount is enough once";
    const two_machines m(c.kind);
    if (!m.failure().empty()) GTEST_SKIP() << m.failure();
    m.board_dir().write("board/USERINFO.DAT", sample_text());
    // Of the length of the run's own new file, with its mode.
    m.board_dir().write("board/OTHER.NEW", sample_with({"V-SYSOQ", "46"}));
    ASSERT_EQ(sample_with({"V-SYSOQ", "46"}).size(), sample_with({"V-SYSOP", "45"}).size());
    struct stat user_file {};
    ASSERT_EQ(stat((m.board() / "USERINFO.DAT").c_str(), &user_file), 0);
    ASSERT_EQ(chmod((m.board() / "OTHER.NEW").c_str(), user_file.st_mode & 07777), 0);
    const auto watched = names_on_side(m, 0, {"USERINFO.NEW", "USERINFO.DAT"});
    const std::vector<injection> slow_rename{{calls::rename, "delay_enter=1500000", "1"}};
    bool swapped = false;
    std::jthread other_machine([&] {
        const auto deadline = clock_type::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(m.board() / "USERINFO.BAK") && clock_type::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        swapped = std::rename((m.board() / "OTHER.NEW").c_str(),
                              (m.board() / "USERINFO.NEW").c_str()) == 0;
    });
    const run_result run =
        run_quendix(m.side(0), {"V-SYSOP", "45"}, strace_watching(watched, slow_rename));
    other_machine.join();
    ASSERT_TRUE(swapped);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(run.out.find("All Done!"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("was changed by another program meanwhile"), std::string::npos)
        << run.out;
    EXPECT_EQ(read_file(m.board() / "USERINFO.BAK"), sample_text());
}

INSTANTIATE_TEST_SUITE_P(Mounts, SharedMounts,
                         ::testing::Values(mounts_case{mount_kind::bind, 100, 1},
                                           mounts_case{mount_kind::bind, 100, 10},
                                           mounts_case{mount_kind::bindfs_with_locks, 100, 1},
                                           mounts_case{mount_kind::bindfs_with_locks, 100, 10},
                                           mounts_case{mount_kind::bindfs_without_locks, 100, 1},
                                           mounts_case{mount_kind::bindfs_without_locks, 100, 10},
                                           mounts_case{mount_kind::sshfs, 100, 1},
                                           mounts_case{mount_kind::sshfs, 100, 10}),
                         [](const auto& info) {
                             return name_of(info.param.kind) + "_" +
                                    std::to_string(info.param.at_once) + "AtOnce";
                         });

} // namespace
