/*
 * Builds strace command lines that make chosen system calls fail, stall or bring a signal, then
 * reads the trace to tell which of those faults took effect. run_injected takes the whole path: it
 * makes the wrapper, runs the program under it, reads the trace file and lists the faults that
 * left no mark. describe words a fault both for strace's -e option and for that list, so a message
 * names the fault just as strace was told it.
 */
#include "strace_injection.hpp"

#include "support/run_process.hpp"

#include <algorithm>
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
    // The sanitizer lets a later setting override an earlier one, so this one goes last: a given
    // "verbosity=1" becomes "ASAN_OPTIONS=verbosity=1:detect_leaks=0".
    return "ASAN_OPTIONS=" + options + "detect_leaks=0";
}

// strace tells a call on a name given to the program from a call on an open
// file by the path it resolves to, so each entry is watched in both forms.
void watch(std::vector<std::string>& argv, const scratch_dir& dir,
           const std::vector<std::string>& entries) {
    // An open file's path has its symbolic links resolved, so the directory's must be too, or
    // calls on descriptors would go unwatched. canonical throws if the directory does not exist
    // yet.
    const std::filesystem::path real_dir = std::filesystem::canonical(dir.path());
    for (const auto& entry : entries) {
        argv.insert(argv.end(), {"-P", entry, "-P"});
        // The directory goes in bare, since joining "." would give "/tmp/x/.", which is not how an
        // open directory resolves.
        argv.push_back(entry == "." ? real_dir.string() : (real_dir / entry).string());
    }
}

} // namespace

std::optional<std::string> strace_unusable() {
    if (!on_path("strace")) return "strace is not on PATH";
    scratch_dir dir;
    // Finding strace is not enough, as a container may forbid tracing, so a harmless program is
    // traced. strace exits with the status of what it ran, so anything but 0 from "true" means
    // that tracing failed.
    const auto run = run_process(dir.path(), {"strace", "-f", "-qq", "-o", "/dev/null", "true"});
    if (run.status != 0) return "strace cannot trace here: " + run.err;
    return std::nullopt;
}

file_call recorded(const std::string& name) {
    return {name, {name}};
}

std::string describe(const injection& fault) {
    std::string names;
    // The "?" before each name makes strace pass over one it does not know instead of refusing the
    // option. A delete with error=EPERM and when 1 gives
    // "inject=?unlink,?unlinkat:error=EPERM:when=1".
    for (const auto& name : fault.call.names) names += (names.empty() ? "?" : ",?") + name;
    return "inject=" + names + ":" + fault.action + ":when=" + fault.when;
}

std::vector<std::string> strace_wrapper(const scratch_dir& dir,
                                        const std::vector<std::string>& entries,
                                        const std::vector<injection>& faults,
                                        const std::string& trace_file) {
    // -E sets the variable for the traced program and not for strace itself. The list ends in
    // options, so the command to run has to follow it.
    std::vector<std::string> argv{"strace",           "-f", "-qq", "-o", trace_file, "-E",
                                  sanitizer_options()};
    watch(argv, dir, entries);
    for (const auto& fault : faults) argv.insert(argv.end(), {"-e", describe(fault)});
    return argv;
}

std::vector<std::string> strace_watching(const std::vector<std::string>& paths,
                                         const std::vector<injection>& faults,
                                         const std::string& trace_file) {
    std::vector<std::string> argv{"strace",           "-f", "-qq", "-o", trace_file, "-E",
                                  sanitizer_options()};
    for (const auto& path : paths) argv.insert(argv.end(), {"-P", path});
    for (const auto& fault : faults) argv.insert(argv.end(), {"-e", describe(fault)});
    return argv;
}

namespace {

// One line of a trace: the process that made it, the call it belongs to
// ("fsync" also for "<... fsync resumed>"; empty for a signal's line) and the
// text after the process.
struct trace_line {
    std::string pid;
    std::string call;
    std::string text;
};

std::vector<trace_line> trace_lines(const std::string& trace) {
    static const std::regex line_form(R"(^(?:(\d+)\s+)?(.*)$)");
    // The first group takes a resumed call, the second a call's opening; a signal or exit line
    // matches neither, and its call stays empty.
    static const std::regex call_form(
        R"(^(?:<\.\.\. ([a-z_][a-z0-9_]*) resumed>|([a-z_][a-z0-9_]*)\())");
    std::vector<trace_line> lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        std::smatch parts;
        if (!std::regex_match(line, parts, line_form)) continue;
        trace_line parsed{parts[1], "", parts[2]};
        std::smatch call;
        if (std::regex_search(parsed.text, call, call_form))
            parsed.call = call[1].matched ? call[1] : call[2];
        lines.push_back(std::move(parsed));
    }
    return lines;
}

bool one_of(const file_call& call, const std::string& name) {
    return std::find(call.names.begin(), call.names.end(), name) != call.names.end();
}

bool starts_with(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

} // namespace

bool fired(const injection& fault, const std::string& trace) {
    const auto lines = trace_lines(trace);
    if (starts_with(fault.action, "signal=")) {
        // strace delivers it as the call returns: the process's next line is
        // the signal, sent by the kernel, or its death by it.
        std::string signal = fault.action.substr(7);
        if (!starts_with(signal, "SIG")) signal = "SIG" + signal;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!one_of(fault.call, lines[i].call)) continue;
            // Other processes' lines may stand in between, so the next line of the same pid
            // decides. If the call was split, that line is its "resumed" one: it fails the test
            // below, but is itself a line of the call, and the outer loop goes on to test what
            // follows it.
            for (std::size_t j = i + 1; j < lines.size(); ++j) {
                if (lines[j].pid != lines[i].pid) continue;
                const std::string& next = lines[j].text;
                // SI_KERNEL tells this signal from one that a process sent with kill, which
                // carries SI_USER.
                if ((starts_with(next, "--- " + signal + " {") &&
                     next.find("SI_KERNEL") != std::string::npos) ||
                    starts_with(next, "+++ killed by " + signal + " "))
                    return true;
                break;
            }
        }
        return false;
    }
    const std::string mark = starts_with(fault.action, "delay_") ? "(DELAYED)" : "(INJECTED)";
    // For a call split in two the mark stands on the resumed line, which counts because
    // trace_lines gives it the call's name too.
    return std::any_of(lines.begin(), lines.end(), [&](const trace_line& line) {
        return one_of(fault.call, line.call) && line.text.find(mark) != std::string::npos;
    });
}

std::vector<std::string> unfired(const std::vector<injection>& faults, const std::string& trace) {
    std::vector<std::string> never;
    for (const auto& fault : faults)
        if (!fired(fault, trace)) never.push_back(describe(fault));
    return never;
}

injected_run run_injected(const scratch_dir& dir, const std::vector<std::string>& args,
                          const std::vector<std::string>& entries,
                          const std::vector<injection>& faults) {
    // The trace is kept out of the user's directory, whose entries are checked.
    scratch_dir record;
    const std::string trace_file = (record / "trace").string();
    injected_run run;
    run.result = run_quendix(dir.path(), args, strace_wrapper(dir, entries, faults, trace_file));
    // A trace that was not written reads as empty, so unfired then reports all the faults instead
    // of letting them pass.
    run.trace = record.read("trace").value_or("");
    run.unfired = unfired(faults, run.trace);
    return run;
}

std::vector<std::string> strace_wrapper_for_unnamed_calls(const std::vector<injection>& faults,
                                                          const std::string& trace_file) {
    std::vector<std::string> argv{"strace",           "-f", "-qq", "-o", trace_file, "-E",
                                  sanitizer_options()};
    std::string traced;
    for (const auto& fault : faults) {
        for (const auto& name : fault.call.names) traced += (traced.empty() ? "?" : ",?") + name;
        argv.insert(argv.end(), {"-e", describe(fault)});
    }
    // With no path to filter on, the trace is limited by name to the calls of the faults.
    argv.insert(argv.end(), {"-e", "trace=" + traced});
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
        // A linear search keeps the order of first appearance: openat, read, openat gives openat
        // 2, then read 1.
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
