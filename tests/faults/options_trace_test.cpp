// Help and the version make no call at all on the user's files or their
// directory: traced with strace, not only judged by what is left behind.
#include "strace_injection.hpp"

#include "support/run_process.hpp"
#include "support/sample.hpp"

#include <gtest/gtest.h>

namespace quendix::testing {
namespace {

TEST(OptionsTrace, HelpAndVersionCallNothingOnTheUserFiles) {
    QUENDIX_REQUIRE_STRACE();
    std::vector<std::string> entries = all_user_entries;
    entries.insert(entries.end(), {"userinfo.dat", "userinfo.new", "userinfo.bak"});
    // A plain run is traced too, so that an empty trace cannot mean a blind tracer.
    const std::vector<std::pair<std::vector<std::string>, bool>> runs = {
        {{"--help"}, false}, {{"V-SYSOP", "-h", "45"}, false}, {{"/?"}, false},
        {{"-?"}, false},     {{"45", "--version"}, false},     {{"V-SYSOP", "45"}, true},
    };
    for (const auto& [args, touches] : runs) {
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
        scratch_dir dir;
        scratch_dir record;
        dir.write("USERINFO.DAT", sample_text());
        dir.write("USERINFO.BAK", "an older backup\r\n");
        const std::string trace_file = (record / "trace").string();

        const auto run =
            run_quendix(dir.path(), args, strace_wrapper(dir, entries, {}, trace_file));

        EXPECT_EQ(run.status, 0) << run.out << run.err;
        const auto calls = syscall_counts(record.read("trace").value_or(""));
        EXPECT_EQ(!calls.empty(), touches) << record.read("trace").value_or("");
    }
}

} // namespace
} // namespace quendix::testing
