#pragma once
// The built command the tests run: the program of this system, or the
// Windows build under Wine.
#include "support/scratch_dir.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quendix::testing {

// Whether the command under test is the Windows build, run under Wine.
bool windows_build();

// Whether the command under test is QUENDIX.COM, run in DOSBox.
bool dos_build();

// The words that start the built command: the program, or Wine and the program.
std::vector<std::string> quendix_command();

// A copy of the built command that another account can run: the build may
// stand where only root reaches (a checkout under /root is 0700).
class command_for_another_account {
  public:
    command_for_another_account();
    std::string path() const { return copy_.string(); }

  private:
    scratch_dir home_;
    std::filesystem::path copy_;
};

// The system's text for an error, as the "Program Return" report gives it:
// the POSIX text, or Wine's text for the Windows error.
std::string error_text(const std::string& posix, const std::string& windows);

} // namespace quendix::testing

// For a test that needs what only POSIX systems have, with the reason shown.
#define QUENDIX_POSIX_ONLY(reason)                                                                 \
    do {                                                                                           \
        if (::quendix::testing::windows_build()) GTEST_SKIP() << "Windows build: " << (reason);    \
    } while (false)
