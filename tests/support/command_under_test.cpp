#include "support/command_under_test.hpp"

#include <string_view>

namespace quendix::testing {

bool windows_build() {
    return std::string_view(QUENDIX_WINE).size() != 0;
}

std::vector<std::string> quendix_command() {
    if (!windows_build()) return {QUENDIX_BINARY};
    return {"env", "WINEPREFIX=" QUENDIX_WINE_PREFIX, "WINEDEBUG=-all", QUENDIX_WINE,
            QUENDIX_BINARY};
}

std::string error_text(const std::string& posix, const std::string& windows) {
    return windows_build() ? windows : posix;
}

} // namespace quendix::testing
