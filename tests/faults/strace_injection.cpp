#include "strace_injection.hpp"

#include "support/run_process.hpp"

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace quendix::testing {
namespace {

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// Leak checking cannot run under a tracer and would turn every run into a
// failure; whatever else the sanitizer was told stays.
std::string sanitizer_options() {
    const char* given = std::getenv("ASAN_OPTIONS");
    std::string options = given != nullptr ? given : "";
    if (!options.empty()) options += ':';
    return "ASAN_OPTIONS=" + options + "detect_leaks=0";
}

// strace tells a call on a name given to the program from a call on an open
// file by the path it resolves to, so each entry is watched in both forms.
void watch(std::vector<std::string>& argv, const scratch_dir& dir,
           const std::vector<std::string>& entries) {
    const std::filesystem::path real_dir = std::filesystem::canonical(dir.path());
    for (const auto& entry : entries) {
        argv.insert(argv.end(), {"-P", entry, "-P"});
        argv.push_back(entry == "." ? real_dir.string() : (real_dir / entry).string());
    }
}

} // namespace

std::optional<std::string> strace_unusable() {
    if (!on_path("strace")) return "strace is not on PATH";
    scratch_dir dir;
    const auto run = run_process(dir.path(), {"strace", "-f", "-qq", "-o", "/dev/null", "true"});
    if (run.status != 0) return "strace cannot trace here: " + run.err;
    return std::nullopt;
}

std::string describe(const injection& fault) {
    return "inject=" + fault.syscall + ":" + fault.action + ":when=" + fault.when;
}

std::vector<std::string> strace_wrapper(const scratch_dir& dir,
                                        const std::vector<std::string>& entries,
                                        const std::vector<injection>& faults,
                                        const std::string& trace_file) {
    std::vector<std::string> argv{"strace",           "-f", "-qq", "-o", trace_file, "-E",
                                  sanitizer_options()};
    watch(argv, dir, entries);
    for (const auto& fault : faults) argv.insert(argv.end(), {"-e", describe(fault)});
    return argv;
}

std::vector<std::string> strace_wrapper_for_unnamed_calls(const std::vector<injection>& faults) {
    std::vector<std::string> argv{"strace",           "-f", "-qq", "-o", "/dev/null", "-E",
                                  sanitizer_options()};
    std::string traced = "trace=";
    for (const auto& fault : faults) {
        traced += (traced.back() == '=' ? "" : ",") + fault.syscall;
        argv.insert(argv.end(), {"-e", describe(fault)});
    }
    argv.insert(argv.end(), {"-e", traced});
    return argv;
}

std::vector<std::pair<std::string, int>> syscall_counts(const std::string& trace) {
    // "1234  openat(AT_FDCWD, ...": a call's first line; a call resumed after
    // an interruption begins with "<..." and is not counted again.
    static const std::regex call(R"(^(?:\d+\s+)?([a-z_][a-z0-9_]*)\()");
    std::vector<std::pair<std::string, int>> counts;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, call)) continue;
        auto seen = counts.begin();
        while (seen != counts.end() && seen->first != match[1]) ++seen;
        if (seen == counts.end())
            counts.emplace_back(match[1], 1);
        else
            ++seen->second;
    }
    return counts;
}

} // namespace quendix::testing
