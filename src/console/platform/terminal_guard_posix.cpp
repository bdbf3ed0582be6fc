#include "console/platform/terminal_guard.hpp"

#include "console/ending.hpp"
#include "console/platform/die_of_signal.hpp"
#include "console/platform/ending_signals.hpp"
#include "console/platform/terminal_settings.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

namespace quendix::terminal_guard {
namespace {

// Everything the signal handlers read is plain data here, set before they
// can see it; they call only what a handler may call.

constexpr std::size_t ending_room = 64;

struct ending_bytes {
    char whole[ending_room];
    std::size_t whole_size;
    char cut[ending_room];
    std::size_t cut_size;
};

int terminal = -1;
// The echo flags as found, where we turned them off.
tcflag_t echo_found = 0;
volatile std::sig_atomic_t echo_hidden = 0;
// The settings as we set them, echo off. Until the run is stopped they stay
// so, and the run keeps the terminal's foreground: the echo goes back
// without asking the terminal again.
termios settings_hidden{};
volatile std::sig_atomic_t stopped_since_hidden = 0;
volatile std::sig_atomic_t given_back = 0;
// Two copies: the one in force is never written while a handler may read it.
ending_bytes ending_of[2]{};
volatile std::sig_atomic_t ending_in_force = 0;
volatile std::sig_atomic_t in_burst = 0;
volatile int burst_fd = -1;
volatile std::sig_atomic_t ending_signal = 0; // came during a burst
volatile std::sig_atomic_t stop_asked = 0;    // came during a burst
volatile std::sig_atomic_t ending_now = 0;
volatile std::sig_atomic_t continued = 0;

void fence() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

bool in_foreground() {
    const pid_t group = tcgetpgrp(terminal);
    return group != -1 && group == getpgrp();
}

// Keys typed while the screen is ours would be echoed into its cells; read
// later, they are shown by whoever reads them. Lines are still taken as
// lines, so that nothing typed changes its meaning or its order.
// `found`: the settings just read, where the caller has them.
void hide_echo(const termios* found = nullptr) {
    if (given_back != 0 || !in_foreground()) return;
    termios now{};
    if (found != nullptr)
        now = *found;
    else if (tcgetattr(terminal, &now) != 0)
        return;
    const tcflag_t shown = now.c_lflag & static_cast<tcflag_t>(ECHO | ECHONL);
    // Hidden already, or by the user's own choice.
    if (shown == 0) return;
    echo_found = shown;
    now.c_lflag &= ~shown;
    settings_hidden = now;
    stopped_since_hidden = 0;
    // Marked first: a signal that comes as the settings change puts the
    // echo back; putting back what was never taken changes nothing.
    echo_hidden = 1;
    fence();
    if (!terminal_settings::set_now(terminal, now)) echo_hidden = 0;
}

// Only what we changed goes back: the shell may have set the rest anew
// while the run was stopped. From the background too, where SIGTTOU would
// stop the run instead.
void restore_echo() {
    if (echo_hidden == 0) return;
    if (stopped_since_hidden == 0) {
        termios back = settings_hidden;
        back.c_lflag |= echo_found;
        terminal_settings::set_now(terminal, back);
        echo_hidden = 0;
        return;
    }
    sigset_t ttou;
    sigset_t before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &before);
    termios now{};
    if (tcgetattr(terminal, &now) == 0) {
        now.c_lflag |= echo_found;
        terminal_settings::set_now(terminal, now);
    }
    // Only now: a handler that comes in between puts it back itself.
    echo_hidden = 0;
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

long long now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void pause_briefly() {
    const timespec millisecond{0, 1000000};
    nanosleep(&millisecond, nullptr);
}

extern "C" void guard_alarm_beat(int) {}

// From now on every 50 ms an alarm returns a blocked write to look at the time.
void start_alarm_beat() {
    struct sigaction beat {};
    beat.sa_handler = guard_alarm_beat;
    sigemptyset(&beat.sa_mask);
    beat.sa_flags = 0;
    sigaction(SIGALRM, &beat, nullptr);
    sigset_t alarm_only;
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarm_only, nullptr);
    itimerval timer{};
    timer.it_value.tv_usec = 50000;
    timer.it_interval.tv_usec = 50000;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

// Whether all of it went out before the deadline.
bool write_until(int fd, const char* bytes, std::size_t size, long long deadline) {
    while (size > 0) {
        if (now_ms() >= deadline) return false;
        const ssize_t n = write(fd, bytes, size);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pause_briefly();
        } else if (n == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

// The files the run has begun removed, then the rest of a burst and the
// ending, as far as the terminal takes them within half a second; then the
// settings, and the end the signal asks for, with its status. What the
// terminal does not take is lost: `reset` mends it.
[[noreturn]] void end_now(int signal, const char* rest, std::size_t rest_size) {
    ending_now = 1;
    in_burst = 0;
    // The files the run has begun go first: the terminal may take its time.
    run_ending_hook();
    start_alarm_beat();
    const long long start = now_ms();
    const ending_bytes& ending = ending_of[ending_in_force];
    const bool whole = rest_size == 0 || write_until(burst_fd, rest, rest_size, start + 300);
    if (whole)
        write_until(terminal, ending.whole, ending.whole_size, start + 500);
    else
        write_until(terminal, ending.cut, ending.cut_size, start + 500);
    restore_echo();
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    die_of_signal(signal);
}

extern "C" void guard_on_stop(int);

// The stop of Ctrl-Z, between bursts: the terminal is the shell's while we
// are stopped, and ours again once continued in the foreground.
void stop_here() {
    restore_echo();
    stopped_since_hidden = 1;
    sigset_t before;
    take_usual_effect(SIGTSTP, before);
    // Continued.
    sigprocmask(SIG_SETMASK, &before, nullptr);
    struct sigaction ours {};
    ours.sa_handler = guard_on_stop;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &ours, nullptr);
    continued = 1;
    hide_echo();
}

extern "C" void guard_on_ending_signal(int signal) {
    // The ending under way goes on; this signal only cut its wait short.
    if (ending_now != 0) return;
    if (in_burst != 0) {
        const int saved = errno;
        ending_signal = signal;
        // A write that began just after the burst last looked returns too.
        start_alarm_beat();
        errno = saved;
        return;
    }
    end_now(signal, nullptr, 0);
}

extern "C" void guard_on_stop(int) {
    if (ending_now != 0) return;
    if (in_burst != 0) {
        stop_asked = 1;
        return;
    }
    const int saved = errno;
    stop_here();
    errno = saved;
}

// A stop that was not ours (SIGSTOP): the shell has had the terminal.
extern "C" void guard_on_continue(int) {
    const int saved = errno;
    stopped_since_hidden = 1;
    continued = 1;
    hide_echo();
    errno = saved;
}

void publish(endings ending) {
    const std::sig_atomic_t next = 1 - ending_in_force;
    ending_bytes& b = ending_of[next];
    b.whole_size = ending.after_whole.copy(b.whole, ending_room);
    b.cut_size = ending.after_cut.copy(b.cut, ending_room);
    fence();
    ending_in_force = next;
}

// A signal ignored when we started (nohup, a background job of a script)
// is ignored again at once.
void catch_signal(int signal, void (*handler)(int), int flags, const sigset_t& mask) {
    struct sigaction ours {};
    ours.sa_handler = handler;
    ours.sa_mask = mask;
    ours.sa_flags = flags;
    struct sigaction was {};
    if (sigaction(signal, &ours, &was) == 0 && was.sa_handler == SIG_IGN)
        sigaction(signal, &was, nullptr);
}

} // namespace

void take(int fd, const termios& settings) {
    terminal = fd;
    // One handler at a time: an ending is not stopped half way, nor a stop ended.
    sigset_t one_at_a_time;
    sigemptyset(&one_at_a_time);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGTSTP})
        sigaddset(&one_at_a_time, signal);
    ending_signals::hand_to(guard_on_ending_signal);
    catch_signal(SIGTSTP, guard_on_stop, SA_RESTART, one_at_a_time);
    catch_signal(SIGCONT, guard_on_continue, SA_RESTART, one_at_a_time);
    // Only now: an ending from here on puts the echo back.
    hide_echo(&settings);
}

bool write_burst(int fd, std::string_view bytes, endings ending) {
    if (terminal >= 0) publish(ending);
    burst_fd = fd;
    in_burst = 1;
    fence();
    bool written = true;
    while (!bytes.empty() && ending_signal == 0) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A terminal set non-blocking by whoever shares it, and full for
        // now: the rest goes out once it takes more.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pause_briefly();
            continue;
        }
        if (n == 0) errno = 0;
        written = false;
        break;
    }
    fence();
    in_burst = 0;
    fence();
    if (ending_signal != 0) end_now(ending_signal, bytes.data(), written ? bytes.size() : 0);
    if (stop_asked != 0) {
        stop_asked = 0;
        stop_here();
    }
    return written;
}

void give_back() {
    if (terminal < 0) return;
    given_back = 1;
    publish({});
    restore_echo();
}

bool continued_since_last_look() {
    if (continued == 0) return false;
    continued = 0;
    return true;
}

} // namespace quendix::terminal_guard
