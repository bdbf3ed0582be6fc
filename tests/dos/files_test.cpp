// What QUENDIX.COM does to the files and the screen beyond the shared table,
// in one start of DOSBox: the install as DOS does it (delete, rename,
// rename), the options, standard output sent to a file, and on a FAT floppy
// image a read-only backup, a full disk and the names in capitals.
#include "console/screen/cp437.hpp"
#include "dos_screen_check.hpp"
#include "dosbox_session.hpp"
#include "fat_image.hpp"
#include "support/expected_screen.hpp"
#include "support/sample.hpp"
#include "support/screen_cases.hpp"
#include "support/utf8.hpp"

#include <gtest/gtest.h>
#include <memory>

namespace quendix::testing {
namespace {

using names = std::vector<std::string>;

// A DOS text of code page 437 as the plain screen's UTF-8 lines: every line
// must end with CR LF.
std::string as_utf8(const std::string& cp437) {
    std::string out;
    for (std::size_t i = 0; i < cp437.size(); ++i) {
        const char c = cp437[i];
        if (c == '\r' && i + 1 < cp437.size() && cp437[i + 1] == '\n') {
            out += '\n';
            ++i;
        } else {
            append_utf8(out, cp437_glyph(static_cast<std::uint8_t>(c)));
        }
    }
    return out;
}

// The screen of a run whose output went to a file: blank, as CLS left it,
// but for what DOS wrote there itself.
expected_screen blank_screen() {
    expected_screen screen;
    for (int row = 1; row <= 25; ++row) screen.put(1, row, std::u32string(80, U' '));
    return screen;
}

const run_values second_values{"V-GUEST", "60"};

struct file_runs {
    dosbox_session dosbox;
    scratch_dir twice, old_backup, leftover, named, help, version, redirected, report_elsewhere,
        coloured, lf_only;
    fat_image fat_typical, fat_read_only_backup;
    std::size_t first, second, replaced, cleared, by_name, slash_help, version_line, to_file,
        report_on_console, on_fat, read_only_backup, in_colours, lf_lines;
    bool done = false;

    file_runs() {
        put_sample(twice);
        first = dosbox.add_run(twice, {"V-SYSOP", "45"});
        second = dosbox.add_run(twice, {second_values.security_level, second_values.time_left});

        put_sample(old_backup);
        old_backup.write("USERINFO.BAK", "an older backup\r\n");
        replaced = dosbox.add_run(old_backup, {"V-SYSOP", "45"});

        put_sample(leftover);
        leftover.write("USERINFO.NEW", "left by a run that was cut off\r\n");
        cleared = dosbox.add_run(leftover, {"V-SYSOP", "45"});

        put_sample(named);
        by_name = dosbox.add_run(named, {"--time=45", "--security=60"});

        put_sample(help);
        slash_help = dosbox.add_run(help, {"/?"});

        version_line = dosbox.add_run(version, {"--version"});

        put_sample(redirected);
        to_file = dosbox.add_run(redirected, {"V-SYSOP", "45", ">C:\\OUT\\SCREEN.TXT"});

        put_sample(report_elsewhere);
        std::filesystem::create_directory(report_elsewhere / "USERINFO.BAK");
        report_on_console =
            dosbox.add_run(report_elsewhere, {"V-SYSOP", "45", ">C:\\OUT\\REPORT.TXT"});

        // Yellow on blue at the start: DOSBox's ANSI driver clears the screen
        // in them.
        put_sample(coloured);
        in_colours = dosbox.add_run(coloured, {"V-SYSOP", "45"}, {"ECHO \x1b[1;33;44m\x1b[2J"});

        lf_only.write("USERINFO.DAT", fixture("e2e/lf_18_lines.dat"));
        lf_lines = dosbox.add_run(lf_only, {"V-SYSOP", "45"});

        fat_typical.put("USERINFO.DAT", sample_text());
        dosbox.mount_image('A', fat_typical.path());
        on_fat = dosbox.add_run_on('A', {"V-SYSOP", "45"});

        fat_read_only_backup.put("USERINFO.DAT", sample_text());
        fat_read_only_backup.put("USERINFO.BAK", "a backup kept read-only\r\n", true);
        dosbox.mount_image('B', fat_read_only_backup.path());
        read_only_backup = dosbox.add_run_on('B', {"V-SYSOP", "45"});

        done = dosbox.run();
    }
};

file_runs& runs() {
    static file_runs* r = new file_runs;
    return *r;
}

class DosFiles : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(runs().done) << runs().dosbox.failure(); }
    static const dos_run_result& result(std::size_t run) { return runs().dosbox.result(run); }
};

TEST_F(DosFiles, SecondRunReplacesTheBackup) {
    EXPECT_EQ(result(runs().first).status, 0);
    const dos_run_result& run = result(runs().second);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(shows(
        run, completed_run_screen(second_values, with_values(sample_lines(), typical_values)), 22));
    EXPECT_EQ(runs().twice.names(), (names{"USERINFO.BAK", "USERINFO.DAT"}));
    EXPECT_EQ(runs().twice.read("USERINFO.DAT"), sample_with(second_values));
    EXPECT_EQ(runs().twice.read("USERINFO.BAK"), typical_result());
}

TEST_F(DosFiles, OlderBackupIsDeletedFirst) {
    EXPECT_EQ(result(runs().replaced).status, 0);
    EXPECT_TRUE(shows(result(runs().replaced), typical_run_screen(), 22));
    EXPECT_EQ(runs().old_backup.names(), (names{"USERINFO.BAK", "USERINFO.DAT"}));
    EXPECT_EQ(runs().old_backup.read("USERINFO.BAK"), sample_text());
    EXPECT_EQ(runs().old_backup.read("USERINFO.DAT"), typical_result());
}

TEST_F(DosFiles, LeftoverNewFileIsReplaced) {
    EXPECT_EQ(result(runs().cleared).status, 0);
    EXPECT_EQ(runs().leftover.names(), (names{"USERINFO.BAK", "USERINFO.DAT"}));
    EXPECT_EQ(runs().leftover.read("USERINFO.DAT"), typical_result());
}

TEST_F(DosFiles, NamedValuesGoToTheirLines) {
    const run_values values{"60", "45"};
    EXPECT_EQ(result(runs().by_name).status, 0);
    EXPECT_TRUE(shows(result(runs().by_name), completed_run_screen(values), 22));
    EXPECT_EQ(runs().named.read("USERINFO.DAT"), sample_with(values));
}

TEST_F(DosFiles, SlashQuestionMarkShowsHelp) {
    expected_screen screen;
    put_usage(screen);
    put_options(screen);
    EXPECT_EQ(result(runs().slash_help).status, 0);
    EXPECT_TRUE(shows(result(runs().slash_help), screen, 20));
    EXPECT_EQ(runs().help.names(), names{"USERINFO.DAT"});
}

// One line where the cursor stood, and the prompt at column 1 below it.
TEST_F(DosFiles, VersionIsOneLine) {
    expected_screen screen = blank_screen();
    screen.put(1, 1, U"quendix 1.1", colour::light_grey);
    EXPECT_EQ(result(runs().version_line).status, 0);
    EXPECT_TRUE(shows(result(runs().version_line), screen, 2));
}

// Standard output sent to a file gets the screen as text, in DOS's own code
// page; the console is left alone.
TEST_F(DosFiles, OutputToAFileIsTheScreenAsText) {
    EXPECT_EQ(result(runs().to_file).status, 0);
    const auto text = runs().dosbox.output("SCREEN.TXT");
    ASSERT_TRUE(text);
    EXPECT_EQ(as_utf8(*text), typical_run_screen().plain());
    EXPECT_TRUE(shows(result(runs().to_file), blank_screen(), 1));
    EXPECT_EQ(runs().redirected.read("USERINFO.DAT"), typical_result());
}

// Standard error stays the console: the report comes there, where DOS's
// cursor is, and the file has the screen without it.
TEST_F(DosFiles, ReportGoesToTheConsoleWhenOutputIsAFile) {
    const dos_run_result& run = result(runs().report_on_console);
    EXPECT_EQ(run.status, 1);
    expected_screen file_screen;
    put_reports(file_screen, sample_lines(), typical_values);
    put_file_failure(file_screen, 15, U"Cannot delete ", "USERINFO.BAK");
    const auto text = runs().dosbox.output("REPORT.TXT");
    ASSERT_TRUE(text);
    EXPECT_EQ(as_utf8(*text), file_screen.plain());
    expected_screen console = blank_screen();
    console.put(1, 1, U"Program Return: Access denied", colour::light_grey);
    EXPECT_TRUE(shows(run, console, 2));
}

// The screen black under our text, and from the prompt's row down in the
// colours the run started in, for the prompt and what follows it.
TEST_F(DosFiles, ColoursOfTheStartComeBackBelow) {
    EXPECT_EQ(result(runs().in_colours).status, 0);
    EXPECT_TRUE(shows(result(runs().in_colours), typical_run_screen(), 22, 0x1E));
}

// Lines ended by a line feed alone come out as DOS text lines.
TEST_F(DosFiles, LineFeedLinesComeOutWithCrLf) {
    EXPECT_EQ(result(runs().lf_lines).status, 0);
    EXPECT_EQ(runs().lf_only.read("USERINFO.DAT"),
              dos_lines(with_values(numbered_lines(1, 18), typical_values)));
    EXPECT_EQ(runs().lf_only.read("USERINFO.BAK"), fixture("e2e/lf_18_lines.dat"));
}

TEST_F(DosFiles, NamesOnFatAreInCapitals) {
    EXPECT_EQ(result(runs().on_fat).status, 0);
    EXPECT_TRUE(shows(result(runs().on_fat), typical_run_screen(), 22));
    EXPECT_EQ(runs().fat_typical.names(), (names{"USERINFO.BAK", "USERINFO.DAT"}));
    EXPECT_EQ(runs().fat_typical.read("USERINFO.DAT"), typical_result());
    EXPECT_EQ(runs().fat_typical.read("USERINFO.BAK"), sample_text());
}

// DOS deletes no read-only file: the run says so and stops, the user file
// unchanged and the new file taken away again.
TEST_F(DosFiles, ReadOnlyBackupOnFatStopsTheInstall) {
    const dos_run_result& run = result(runs().read_only_backup);
    EXPECT_EQ(run.status, 1);
    expected_screen screen;
    put_reports(screen, sample_lines(), typical_values);
    put_file_failure(screen, 15, U"Cannot delete ", "USERINFO.BAK",
                     U"Program Return: Access denied");
    EXPECT_TRUE(shows(run, screen, 20));
    const fat_image& fat = runs().fat_read_only_backup;
    EXPECT_EQ(fat.names(), (names{"USERINFO.BAK", "USERINFO.DAT"}));
    EXPECT_EQ(fat.read("USERINFO.DAT"), sample_text());
    EXPECT_EQ(fat.read("USERINFO.BAK"), "a backup kept read-only\r\n");
}

} // namespace
} // namespace quendix::testing

namespace quendix::testing {
namespace {

// A floppy with no cluster free: the new file is made, but takes no byte.
TEST(DosFullDisk, NewFileIsDeletedAndTheUserFileKept) {
    fat_image fat;
    fat.put("USERINFO.DAT", sample_text());
    fat.fill();
    dosbox_session dosbox;
    dosbox.mount_image('A', fat.path());
    const std::size_t run = dosbox.add_run_on('A', {"V-SYSOP", "45"});
    ASSERT_TRUE(dosbox.run()) << dosbox.failure();
    EXPECT_EQ(dosbox.result(run).status, 1);
    expected_screen screen;
    put_reports(screen, sample_lines(), typical_values);
    put_file_failure(screen, 15, U"Cannot write ", "USERINFO.NEW",
                     U"Program Return: Insufficient disk space");
    EXPECT_TRUE(shows(dosbox.result(run), screen, 20));
    EXPECT_EQ(fat.names(), (std::vector<std::string>{"FILLER.BIN", "USERINFO.DAT"}));
    EXPECT_EQ(fat.read("USERINFO.DAT"), sample_text());
}

} // namespace
} // namespace quendix::testing
