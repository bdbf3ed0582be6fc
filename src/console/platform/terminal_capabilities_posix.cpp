#include "console/terminal/terminal_capabilities.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace quendix {
namespace {

// terminfo's largest entry; a longer file is read that far, as terminfo does.
constexpr std::size_t largest_entry = 32768;
// What is read of it: more than the header, names, flags and numbers of
// any entry.
constexpr std::size_t start_size = 4096;

// A file's path, then the start of the file in its place: one buffer
// instead of two, on the stack. A kilobyte holds the usual paths and the
// header, names, flags and numbers of any entry that tic makes; the stack
// goes no page deeper for it. A longer path, or an entry whose numbers end
// past it, is read through the heap.
constexpr std::size_t short_buffer = 1024;

// Up to `size` bytes from the file's start; how many came.
std::size_t read_up_to(int fd, char* buffer, std::size_t size) {
    std::size_t used = 0;
    while (used < size) {
        const ssize_t n = pread(fd, buffer + used, size - used, static_cast<off_t>(used));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        used += static_cast<std::size_t>(n);
    }
    return used;
}

// The entry in the file named in `buffer` where it is a regular file; a FIFO
// or a device planted under the name neither blocks the run nor is read.
std::optional<terminfo_entry> read_entry_file(char* buffer, std::size_t room) {
    const int fd = open(buffer, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<terminfo_entry> entry;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const auto size = std::min(static_cast<std::size_t>(st.st_size), largest_entry);
        // As far as the file goes: no read is left to find its end.
        const std::size_t wanted = std::min(size, start_size);
        std::size_t used = read_up_to(fd, buffer, std::min(wanted, room));
        entry = read_terminfo_entry({buffer, std::min(used, size)}, size);
        if (!entry && used == room && wanted > room) {
            const auto start = std::make_unique_for_overwrite<char[]>(wanted);
            used = read_up_to(fd, start.get(), wanted);
            entry = read_terminfo_entry({start.get(), std::min(used, size)}, size);
        }
    }
    close(fd);
    return entry;
}

// The entry under the name's first character in one place, as tic puts it.
std::optional<terminfo_entry> entry_in(std::string_view place, std::string_view suffix,
                                       std::string_view term) {
    const std::size_t path_size = place.size() + suffix.size() + term.size() + 4;
    if (place.empty() || path_size > PATH_MAX) return std::nullopt;
    char on_stack[short_buffer];
    std::unique_ptr<char[]> on_heap;
    char* buffer = on_stack;
    std::size_t room = sizeof on_stack;
    if (path_size > room) {
        room = std::max(path_size, start_size);
        on_heap = std::make_unique_for_overwrite<char[]>(room);
        buffer = on_heap.get();
    }
    char* at = buffer;
    for (const std::string_view part :
         {place, suffix, std::string_view("/"), term.substr(0, 1), std::string_view("/"), term}) {
        std::memcpy(at, part.data(), part.size());
        at += part.size();
    }
    *at = '\0';
    return read_entry_file(buffer, room);
}

// The first valid entry of the name in the places terminfo searches, in its
// order.
std::optional<terminfo_entry> find_entry(std::string_view term, const terminal_environment& env) {
    const auto variable = [](const char* value) {
        return std::string_view(value == nullptr ? "" : value);
    };
    if (auto entry = entry_in(variable(env.terminfo), "", term)) return entry;
    if (auto entry = entry_in(variable(env.home), "/.terminfo", term)) return entry;
    std::string_view lists[] = {variable(env.terminfo_dirs),
                                "/etc/terminfo:/lib/terminfo:/usr/share/terminfo"};
    for (std::string_view list : lists) {
        while (!list.empty()) {
            const std::size_t colon = std::min(list.find(':'), list.size());
            if (auto entry = entry_in(list.substr(0, colon), "", term)) return entry;
            list.remove_prefix(std::min(colon + 1, list.size()));
        }
    }
    return std::nullopt;
}

} // namespace

terminal_capabilities capabilities_of(const char* term, const terminal_environment& env) {
    const std::string_view name = term == nullptr ? "" : term;
    // Names that would lead out of the directories are no names.
    const bool valid = !name.empty() && name != "." && name != ".." &&
                       name.find_first_of("/:") == std::string_view::npos;
    if (valid)
        if (const auto entry = find_entry(name, env); entry && !entry->refused)
            return entry->capabilities;
    return capabilities_by_name(name);
}

} // namespace quendix
