#pragma once
#include "support/command_under_test.hpp"

#include <filesystem>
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

// The built quendix command, optionally behind a wrapper such as strace.
run_result run_quendix(const std::filesystem::path& dir, const std::vector<std::string>& args,
                       const std::vector<std::string>& wrapper = {});

} // namespace quendix::testing
