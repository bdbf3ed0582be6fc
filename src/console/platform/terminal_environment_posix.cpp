#include "console/platform/terminal_environment.hpp"

#include <cstddef>
#include <string_view>
#include <unistd.h>

namespace quendix {
namespace {

// Takes the value where the entry sets the variable and none was taken yet.
// The entry ends in a NUL, which no name holds: the comparison stops there.
void take(const char*& value, const char* entry, std::string_view name_and_equals) {
    if (value != nullptr) return;
    for (std::size_t i = 0; i < name_and_equals.size(); ++i)
        if (entry[i] != name_and_equals[i]) return;
    value = entry + name_and_equals.size();
}

} // namespace

terminal_environment read_terminal_environment() {
    terminal_environment env;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const char* e = *entry;
        // Most entries are passed over at their first letter.
        switch (e[0]) {
        case 'T':
            take(env.term, e, "TERM=");
            take(env.terminfo, e, "TERMINFO=");
            take(env.terminfo_dirs, e, "TERMINFO_DIRS=");
            break;
        case 'L':
            take(env.lc_all, e, "LC_ALL=");
            take(env.lc_ctype, e, "LC_CTYPE=");
            take(env.lang, e, "LANG=");
            break;
        case 'H':
            take(env.home, e, "HOME=");
            break;
        default:
            break;
        }
    }
    return env;
}

} // namespace quendix
