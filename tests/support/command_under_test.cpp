#include "support/command_under_test.hpp"

#include <string_view>

namespace quendix::testing {

bool windows_build() {
    return std::string_view(QUENDIX_WINE).size() != 0;
}

bool dos_build() {
    return QUENDIX_DOS_BUILD;
}

std::vector<std::string> quendix_command() {
    if (!windows_build()) return {QUENDIX_BINARY};
    // Wine's console writes to the terminal in the locale's character set; the
    // tests' terminal takes UTF-8, whatever locale the machine has (a bare
    // one has none, and Wine would show every box character as "?").
    return {"env",
            "WINEPREFIX=" QUENDIX_WINE_PREFIX,
            "WINEDEBUG=-all",
            "LC_ALL=C.UTF-8",
            QUENDIX_WINE,
            QUENDIX_BINARY};
}

command_for_another_account::command_for_another_account() : copy_(home_ / "quendix") {
    using std::filesystem::perms;
    std::filesystem::copy_file(QUENDIX_BINARY, copy_);
    const perms readable = perms::owner_all | perms::group_read | perms::group_exec |
                           perms::others_read | perms::others_exec;
    std::filesystem::permissions(home_.path(), readable);
    std::filesystem::permissions(copy_, readable);
}

std::string error_text(const std::string& posix, const std::string& windows) {
    return windows_build() ? windows : posix;
}

} // namespace quendix::testing
