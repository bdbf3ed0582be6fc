#pragma once
#include "support/run_process.hpp"
#include "support/sample.hpp"
#include "support/scratch_dir.hpp"

#include <string>
#include <vector>

namespace quendix::testing {

// Whether the plain screen shows the text; a text wrapped at column 80
// continues on the next row, so the rows are read as one.
bool on_screen(const std::string& plain_output, const std::string& text);

// What a directory held before a run, and the text a completed run installs.
struct install_texts {
    std::string old_text;
    std::string new_text;
    std::string old_backup;
    // A file of the same directory that no run may touch.
    std::string bystander_name;
    std::string bystander_text;
};

// Lays out USERINFO.DAT, USERINFO.BAK and the bystander as `texts` says.
void lay_out(const scratch_dir& dir, const install_texts& texts);

// What is wrong after a run, judged by what must hold whatever failed or
// wherever the run was killed: USERINFO.DAT holds the whole old or the whole
// new text; status 0 and "All Done!" come together and only with the new text
// installed and the old one kept as USERINFO.BAK; nothing but the three user
// files is created or changed. Empty when all holds.
std::vector<std::string> install_problems(const scratch_dir& dir, const run_result& run,
                                          const install_texts& texts);

} // namespace quendix::testing
