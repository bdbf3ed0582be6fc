#pragma once
// Runs the built QUENDIX.COM in DOSBox, many runs in one start of it: each
// run in a directory of its own on drive C (a scratch folder of Linux), its
// ERRORLEVEL and the text memory it leaves written to files that the tests
// then read from here.
#include "support/scratch_dir.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quendix::testing {

// What a run left: its exit status as ERRORLEVEL tells it (0, 1, or -1 for
// any other), the 80 x 25 cells of the text page (character and attribute
// bytes) and the cursor, column and row from 1.
struct dos_run_result {
    int status = -1;
    std::string cells;
    int cursor_column = 0;
    int cursor_row = 0;
    std::uint8_t ch(int column, int row) const {
        return static_cast<std::uint8_t>(cells[static_cast<std::size_t>(index(column, row))]);
    }
    std::uint8_t attr(int column, int row) const {
        return static_cast<std::uint8_t>(cells[static_cast<std::size_t>(index(column, row) + 1)]);
    }

  private:
    static int index(int column, int row) { return ((row - 1) * 80 + (column - 1)) * 2; }
};

class dosbox_session {
  public:
    dosbox_session();

    // A run of QUENDIX with these arguments in `dir` (a scratch directory
    // of the test's), which drive C shows as a directory of its own; the
    // batch lines `before` go before it, `after` after its ERRORLEVEL is
    // taken and before its screen is (DOS commands that print nothing).
    // Returns the run's number.
    std::size_t add_run(const scratch_dir& dir, const std::vector<std::string>& args,
                        const std::vector<std::string>& before = {},
                        const std::vector<std::string>& after = {});
    // A file that a run wrote to C:\OUT (its standard output, say).
    std::optional<std::string> output(const std::string& name) const;
    // The same for another program of drive C: UNITS.COM (the portable
    // code's checks).
    std::size_t add_program_run(const scratch_dir& dir, const std::string& program,
                                const std::vector<std::string>& args,
                                const std::vector<std::string>& before = {},
                                const std::vector<std::string>& after = {});
    // A drive of a floppy's FAT image file (imgmount), mounted before the runs.
    void mount_image(char drive, const std::filesystem::path& image);
    // A run on such a drive: in its root, the image's files as they are.
    std::size_t add_run_on(char drive, const std::vector<std::string>& args);

    // Starts DOSBox once for every run added; false, with the reason in
    // failure(), when it did not get through them.
    bool run();
    const std::string& failure() const { return failure_; }
    const dos_run_result& result(std::size_t run) const { return results_[run]; }
    // Seconds DOSBox took, from its start to its end.
    double seconds() const { return seconds_; }

  private:
    std::size_t add(const std::vector<std::string>& where, const std::string& program,
                    const std::vector<std::string>& args, const std::vector<std::string>& before,
                    const std::vector<std::string>& after);

    scratch_dir drive_;
    std::vector<std::string> mounts_;
    std::vector<std::string> batch_;
    std::vector<dos_run_result> results_;
    std::string failure_;
    double seconds_ = 0;
};

// Whether an argument can be typed on a DOS command line in a batch file.
bool typeable_on_dos(const std::string& argument);

} // namespace quendix::testing
