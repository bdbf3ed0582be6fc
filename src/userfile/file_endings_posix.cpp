#include "console/ending.hpp"
#include "console/platform/die_of_signal.hpp"
#include "userfile/unfinished_files.hpp"

#include <csignal>

namespace quendix::fs {
namespace {

// The files go, then the signal takes its usual effect, with its status.
extern "C" void end_on_signal(int signal) {
    run_ending_hook();
    die_of_signal(signal);
}

} // namespace

void set_up_file_endings() {
    // A file size limit (ulimit -f) makes a write fail with EFBIG, reported
    // like any other failed write, instead of killing the run half-way.
    signal(SIGXFSZ, SIG_IGN);
    set_ending_hook(remove_unfinished_files);
    // SIGABRT: the end of an exception nothing caught (such as memory
    // running out).
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT}) {
        // One ignored when we started (nohup) stays ignored.
        struct sigaction was {};
        if (sigaction(signal, nullptr, &was) != 0 || was.sa_handler == SIG_IGN) continue;
        struct sigaction ours {};
        ours.sa_handler = end_on_signal;
        sigemptyset(&ours.sa_mask);
        sigaddset(&ours.sa_mask, SIGINT);
        sigaddset(&ours.sa_mask, SIGTERM);
        sigaddset(&ours.sa_mask, SIGHUP);
        sigaddset(&ours.sa_mask, SIGQUIT);
        sigaddset(&ours.sa_mask, SIGABRT);
        sigaction(signal, &ours, nullptr);
    }
}

} // namespace quendix::fs
