#include "userfile/directory_lock.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/time.h>
#include <unistd.h>

namespace quendix::fs {
namespace {

// Only interrupts the wait; the call that waits reports the interruption.
extern "C" void wake_up(int) {}

// The alarm comes first after `after`, then every `beat`: one that lands
// before the wait has begun is followed by another that ends it.
void set_alarm(std::chrono::microseconds after, std::chrono::microseconds beat) {
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(after.count() / 1000000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(after.count() % 1000000);
    timer.it_interval.tv_sec = static_cast<time_t>(beat.count() / 1000000);
    timer.it_interval.tv_usec = static_cast<suseconds_t>(beat.count() % 1000000);
    setitimer(ITIMER_REAL, &timer, nullptr);
}

// Waits for the lock until an alarm interrupts the wait: the waiting run
// wakes the moment the holder ends, where polling would sleep past it.
// Returns false with EINTR once the patience is spent.
bool wait_for_lock(int fd, std::chrono::milliseconds patience) {
    if (patience.count() <= 0) {
        errno = EINTR; // an alarm of no time would never come
        return false;
    }
    struct sigaction alarm_call {};
    alarm_call.sa_handler = wake_up;
    sigemptyset(&alarm_call.sa_mask);
    alarm_call.sa_flags = 0; // no SA_RESTART: the expired wait must return
    struct sigaction before {};
    if (sigaction(SIGALRM, &alarm_call, &before) != 0) return false;
    // A mask inherited from whoever started us would hold the alarm back
    // and leave the wait without an end.
    sigset_t alarm_only;
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    sigset_t mask_before;
    sigprocmask(SIG_UNBLOCK, &alarm_only, &mask_before);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    set_alarm(std::chrono::ceil<std::chrono::microseconds>(patience),
              std::chrono::milliseconds(50));
    int got = -1;
    int error = EINTR;
    do {
        got = flock(fd, LOCK_EX);
        error = errno;
    } while (got != 0 && error == EINTR && std::chrono::steady_clock::now() < deadline);
    // An alarm still on its way arrives here, while its call is ours.
    set_alarm(std::chrono::microseconds(0), std::chrono::microseconds(0));
    sigprocmask(SIG_SETMASK, &mask_before, nullptr);
    sigaction(SIGALRM, &before, nullptr);
    if (got != 0 && error == EINTR) {
        // The alarm may have ended the wait just as the holder let go, or
        // while we were stopped: the lock as it is now decides.
        got = flock(fd, LOCK_EX | LOCK_NB);
        if (got != 0) error = errno == EWOULDBLOCK ? EINTR : errno;
    }
    errno = error;
    return got == 0;
}

} // namespace

directory_lock lock_current_directory(std::chrono::milliseconds patience,
                                      const std::function<void()>& before_waiting) {
    // The directory itself carries the lock, so no file of ours can be left
    // behind, planted or held by anyone; the lock goes with the descriptor,
    // which stays open until the process ends.
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return directory_lock::unavailable;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return directory_lock::held;
    if (errno == EWOULDBLOCK) {
        before_waiting();
        if (wait_for_lock(fd, patience)) return directory_lock::held;
        if (errno == EINTR) {
            ::close(fd);
            return directory_lock::busy;
        }
    }
    // No locks here (as on some network file systems): as before, unguarded.
    ::close(fd);
    return directory_lock::unavailable;
}

} // namespace quendix::fs
