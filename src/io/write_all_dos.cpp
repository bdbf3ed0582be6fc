#include "io/write_all.hpp"

#include "dos_runtime/dos_calls.hpp"
#include "dos_runtime/dos_error.hpp"

namespace quendix {
namespace {

// Whether the handle is a character device (the console, a printer, NUL),
// which takes a line feed for a move down only, not to column 1.
bool is_device(file_handle file) {
    dos::registers r;
    r.ax = 0x4400;
    r.bx = static_cast<std::uint16_t>(file);
    r = dos::int21(r);
    return !r.carry && (r.dx & 0x80) != 0;
}

bool write_once(file_handle file, std::string_view bytes) {
    while (!bytes.empty()) {
        dos::registers r;
        r.ax = 0x4000;
        r.bx = static_cast<std::uint16_t>(file);
        r.cx = static_cast<std::uint16_t>(bytes.size() < 0x8000 ? bytes.size() : 0x8000);
        r.dx = dos::offset_of(bytes.data());
        r = dos::int21(r);
        if (r.carry) {
            dos::last_error = dos::reason_of(r.ax);
            return false;
        }
        if (r.ax == 0) {
            dos::last_error = dos::disk_full;
            return false;
        }
        bytes.remove_prefix(r.ax);
    }
    return true;
}

} // namespace

file_handle standard_output() {
    return 1;
}

file_handle standard_error() {
    return 2;
}

bool write_all(file_handle file, std::string_view bytes) {
    if (!is_device(file)) return write_once(file, bytes);
    // A device gets a carriage return before each line feed, so that text
    // lines start at column 1 as they do on other systems.
    for (;;) {
        const std::size_t line_feed = bytes.find('\n');
        if (line_feed == std::string_view::npos) return write_once(file, bytes);
        if (!write_once(file, bytes.substr(0, line_feed)) || !write_once(file, "\r\n"))
            return false;
        bytes.remove_prefix(line_feed + 1);
    }
}

} // namespace quendix
