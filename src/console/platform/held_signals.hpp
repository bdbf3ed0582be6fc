#pragma once
// POSIX systems only: the Windows console takes each call whole.
#include <csignal>

namespace quendix {

// While one lives, the signals of the keyboard, of the terminal's hangup and
// of kill's default wait: a burst of terminal bytes is never cut in half, so
// a run ended or stopped between two bursts leaves the terminal whole. The
// ones that came meanwhile take their usual effect when it goes.
class held_signals {
  public:
    held_signals();
    ~held_signals();
    held_signals(const held_signals&) = delete;
    held_signals& operator=(const held_signals&) = delete;

  private:
    sigset_t before_;
};

} // namespace quendix
