// The table of whole-screen cases that every platform runs, on DOS: every
// case whose arguments a DOS command line can carry, in one start of DOSBox,
// each checked cell by cell in the text memory, with its ERRORLEVEL and
// what it left in its directory.
#include "dos_screen_check.hpp"
#include "dosbox_session.hpp"
#include "support/screen_cases.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace quendix::testing {
namespace {

bool runs_on_dos(const screen_case& c) {
    return std::all_of(c.args.begin(), c.args.end(), typeable_on_dos);
}

// Every case's run, made at the first test that needs one.
struct screen_runs {
    dosbox_session dosbox;
    std::map<std::string, std::unique_ptr<scratch_dir>> dirs;
    std::map<std::string, std::size_t> runs;
    bool done = false;
};

screen_runs& all_runs() {
    static screen_runs* runs = [] {
        auto* r = new screen_runs;
        for (const screen_case& c : screen_cases()) {
            if (!runs_on_dos(c)) continue;
            auto dir = std::make_unique<scratch_dir>();
            c.prepare(*dir);
            r->runs[c.name] = r->dosbox.add_run(*dir, c.args);
            r->dirs[c.name] = std::move(dir);
        }
        r->done = r->dosbox.run();
        return r;
    }();
    return *runs;
}

class DosScreen : public ::testing::TestWithParam<screen_case> {};

TEST_P(DosScreen, Runs) {
    const screen_case& c = GetParam();
    if (!runs_on_dos(c)) GTEST_SKIP() << "its arguments cannot be typed on a DOS command line";
    screen_runs& runs = all_runs();
    ASSERT_TRUE(runs.done) << runs.dosbox.failure();
    const dos_run_result& run = runs.dosbox.result(runs.runs.at(c.name));
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(shows(run, screen_of(c, true), c.prompt_row));
    if (c.check) c.check(*runs.dirs.at(c.name));
}

INSTANTIATE_TEST_SUITE_P(Table, DosScreen, ::testing::ValuesIn(screen_cases()),
                         [](const ::testing::TestParamInfo<screen_case>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace quendix::testing
