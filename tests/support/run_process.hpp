#pragma once
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quendix::testing {

struct run_result {
    // The exit status, or 128 plus the signal that ended the process.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a program in `dir` with the arguments as given (any bytes but NUL),
// standard input empty, standard output and error captured through pipes.
run_result run_process(const std::filesystem::path& dir, const std::vector<std::string>& argv);

// Whether the command under test is the Windows build, run under Wine.
bool windows_build();

// The words that start the built command: the program, or Wine and the program.
std::vector<std::string> quendix_command();

// The built quendix command, optionally behind a wrapper such as strace.
run_result run_quendix(const std::filesystem::path& dir, const std::vector<std::string>& args,
                       const std::vector<std::string>& wrapper = {});

} // namespace quendix::testing

// For a test that needs what only POSIX systems have, with the reason shown.
#define QUENDIX_POSIX_ONLY(reason)                                                                 \
    do {                                                                                           \
        if (::quendix::testing::windows_build()) GTEST_SKIP() << "Windows build: " << (reason);    \
    } while (false)
