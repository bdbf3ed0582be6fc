// The whole plain-text screen of the main endings: a completed run, the
// usage screen and the missing user file.
#include "e2e/e2e_support.hpp"

#include <gtest/gtest.h>

namespace quendix::e2e {
namespace {

using testing::run_quendix;
using testing::scratch_dir;

// Rows 5 to 10 as the banner leaves them: the frame in columns 20 to 59
// with the title, version, credit and contact lines inside it.
const std::string banner_rows = "                   ╔══════════════════════════════════════╗\n"
                                "                   ║         Quendix                      ║\n"
                                "                   ║             version 1.1              ║\n"
                                "                   ║          by the Quendix developers   ║\n"
                                "                   ║    Quendix Home BBS  555-0142        ║\n"
                                "                   ╚══════════════════════════════════════╝\n";

TEST(EndToEndScreens, TypicalRunEveryLine) {
    scratch_dir dir;
    dir.write("USERINFO.DAT", testing::example("USERINFO.DAT"));

    const auto result = run_quendix(dir.path(), {"V-SYSOP", "45"});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, banner_rows + "\n"
                                        "                   Old Security Level: V-USER\n"
                                        "                   New Security Level: V-SYSOP\n"
                                        "                   Old Time Left: 30\n"
                                        "                   New Time Left: 45\n"
                                        "\n"
                                        "\n"
                                        "\n"
                                        "\n"
                                        "                                  All Done!\n");
}

// The command as it is typed: lower case where names are case-sensitive.
const std::string command_name = testing::windows_build() ? "QUENDIX" : "quendix";

const std::string usage_screen = banner_rows +
                                 "\n"
                                 "                   Usage:\n"
                                 "                     " +
                                 command_name +
                                 " <new security> <time left>\n"
                                 "                     For example: " +
                                 command_name +
                                 " V-SYSOP 45\n"
                                 "\n"
                                 "           The arguements can be in any order, "
                                 "you do not need both,\n"
                                 "           you may use only the security level or "
                                 "only the time left or both\n";

// The usage screen does not look at the directory at all.
TEST(EndToEndScreens, UsageWithoutArguments) {
    for (const bool with_user_file : {true, false}) {
        SCOPED_TRACE(with_user_file ? "USERINFO.DAT present" : "USERINFO.DAT absent");
        scratch_dir dir;
        const std::string original = testing::example("USERINFO.DAT");
        if (with_user_file) dir.write("USERINFO.DAT", original);

        const auto result = run_quendix(dir.path(), {});

        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, usage_screen);
        EXPECT_EQ(result.err, "");
        if (with_user_file) {
            EXPECT_EQ(dir.names(), std::vector<std::string>{"USERINFO.DAT"});
            EXPECT_EQ(dir.read("USERINFO.DAT"), original);
        } else {
            EXPECT_TRUE(dir.names().empty());
        }
    }
}

TEST(EndToEndScreens, UsageMatchesTheBuiltScreen) {
    expected_screen screen;
    put_usage(screen);
    // Guards the helper the other tests build their screens with.
    EXPECT_EQ(screen.plain(), usage_screen);
}

// The message starts at column 20 two rows below the banner, and its line
// feed starts "Program Aborting" at column 20 of the next row.
TEST(EndToEndScreens, MissingUserFile) {
    scratch_dir dir;
    dir.write("USERINFO.BAK", "not a user file\r\n");

    const auto result = run_quendix(dir.path(), {"V-SYSOP", "45"});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, banner_rows +
                              "\n"
                              "                   USERINFO.DAT must be in the current directory\n"
                              "                   Program Aborting\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"USERINFO.BAK"});
    EXPECT_EQ(dir.read("USERINFO.BAK"), "not a user file\r\n");
}

TEST(EndToEndScreens, RefusedArgumentEveryLine) {
    scratch_dir dir;
    dir.write("USERINFO.DAT", testing::example("USERINFO.DAT"));

    const auto result = run_quendix(dir.path(), {"V-SYSOP", "45 minutes"});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, banner_rows +
                              "\n"
                              "                   A time left can have at most 9 characters\n"
                              "                   Program Aborting\n");
}

} // namespace
} // namespace quendix::e2e
