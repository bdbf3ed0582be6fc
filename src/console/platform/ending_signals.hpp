#pragma once
// POSIX only: the signals that end a run before its time (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT and SIGABRT, the end of an exception nothing caught),
// caught once for the whole run. One ignored at start (nohup, a background
// job of a script) stays ignored.

namespace quendix::ending_signals {

// From now on such a signal runs the ending hook, then takes its usual
// effect. The others are held while it does, and so is SIGTSTP: an ending
// is not stopped half way.
void catch_all();

// From now on such a signal calls `handler` instead, with the same signals
// held; catches them first where that is not done yet.
void hand_to(void (*handler)(int));

} // namespace quendix::ending_signals
