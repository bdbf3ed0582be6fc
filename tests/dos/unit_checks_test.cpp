// The portable code's rules as the 16-bit build runs them: UNITS.COM in
// DOSBox, its report read from here.
#include "dosbox_session.hpp"

#include <gtest/gtest.h>

namespace quendix::testing {
namespace {

TEST(DosUnits, PortableCodeAsSixteenBitCode) {
    scratch_dir dir;
    dosbox_session dosbox;
    const std::size_t run = dosbox.add_program_run(dir, "UNITS.COM", {"REPORT.TXT"});
    ASSERT_TRUE(dosbox.run()) << dosbox.failure();
    const auto report = dir.read("REPORT.TXT");
    ASSERT_TRUE(report) << "UNITS.COM wrote no report";
    EXPECT_EQ(dosbox.result(run).status, 0) << *report;
    EXPECT_TRUE(report->ends_with(" checks, 0 failed\n")) << *report;
    EXPECT_EQ(dir.names(), std::vector<std::string>{"REPORT.TXT"}) << "its own files left behind";
}

} // namespace
} // namespace quendix::testing
