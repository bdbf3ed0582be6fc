#include "install_check.hpp"

#include "support/utf8.hpp"

namespace quendix::testing {
namespace {

// Texts are compared whole and in this order, so the first match names equal ones. A file cut off
// after 100 bytes gives "100 other bytes".
std::string describe(const std::optional<std::string>& content, const install_texts& texts) {
    if (!content) return "no regular file";
    if (*content == texts.old_text) return "the old text";
    if (*content == texts.new_text) return "the new text";
    if (*content == texts.old_backup) return "the old backup";
    return std::to_string(content->size()) + " other bytes";
}

} // namespace

bool on_screen(const std::string& plain_output, const std::string& text) {
    // Each row back to its 80 cells, so that the blank a wrapped text had in
    // column 80 is there again.
    std::string joined;
    std::size_t from = 0;
    for (std::size_t end; (end = plain_output.find('\n', from)) != std::string::npos;
         from = end + 1) {
        const std::string_view row(plain_output.data() + from, end - from);
        joined += row;
        const std::size_t cells = decoded_utf8(row).size();
        joined.append(cells < 80 ? 80 - cells : 0, ' ');
    }
    joined += plain_output.substr(from);
    return joined.find(text) != std::string::npos;
}

void lay_out(const scratch_dir& dir, const install_texts& texts) {
    dir.write("USERINFO.DAT", texts.old_text);
    dir.write("USERINFO.BAK", texts.old_backup);
    dir.write(texts.bystander_name, texts.bystander_text);
}

std::vector<std::string> install_problems(const scratch_dir& dir, const run_result& run,
                                          const install_texts& texts) {
    std::vector<std::string> problems;
    const auto user_file = dir.read("USERINFO.DAT");
    const auto backup = dir.read("USERINFO.BAK");
    // A missing file compares unequal to both texts and is therefore reported below.
    const bool old_installed = user_file == texts.old_text;
    const bool new_installed = user_file == texts.new_text;
    if (!old_installed && !new_installed)
        problems.push_back("USERINFO.DAT holds " + describe(user_file, texts));

    const bool completed = new_installed && backup == texts.old_text;
    const bool all_done = on_screen(run.out, "All Done!");
    if (run.status == 0 && !completed)
        problems.push_back("status 0 with USERINFO.DAT holding " + describe(user_file, texts) +
                           " and USERINFO.BAK " + describe(backup, texts));
    if (run.status == 0 && !all_done) problems.push_back("status 0 without \"All Done!\"");
    if (run.status != 0 && all_done)
        problems.push_back("\"All Done!\" with status " + std::to_string(run.status));

    if (dir.read(texts.bystander_name) != texts.bystander_text)
        problems.push_back(texts.bystander_name + " changed");
    // A leftover USERINFO.NEW is accepted after any outcome, and its content is not judged.
    for (const auto& name : dir.names())
        if (name != "USERINFO.DAT" && name != "USERINFO.NEW" && name != "USERINFO.BAK" &&
            name != texts.bystander_name)
            problems.push_back("unexpected entry " + name);
    return problems;
}

} // namespace quendix::testing
