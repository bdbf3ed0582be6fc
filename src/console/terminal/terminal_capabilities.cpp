#include "console/terminal/terminal_capabilities.hpp"

#include <cstddef>
#include <cstdint>

namespace quendix {

terminal_capabilities capabilities_by_name(std::string_view term) {
    terminal_capabilities caps;
    caps.back_colour_erase = !(term == "screen" || term.starts_with("screen."));
    return caps;
}

namespace {

// The places of the capabilities among an entry's flags and numbers, as
// terminfo numbers them.
constexpr std::size_t generic_type = 6;
constexpr std::size_t hard_copy = 7;
constexpr std::size_t back_color_erase = 28;
constexpr std::size_t max_colors = 13;

constexpr unsigned legacy_magic = 0432;    // numbers of 16 bits
constexpr unsigned extended_magic = 01036; // numbers of 32 bits

} // namespace

std::optional<terminfo_entry> read_terminfo_entry(std::string_view bytes, std::size_t file_size) {
    const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); };
    const auto short_at = [&](std::size_t at) {
        return byte(at) | static_cast<unsigned>(byte(at + 1)) << 8;
    };
    constexpr std::size_t header_size = 12;
    if (bytes.size() < header_size) return std::nullopt;
    const unsigned magic = short_at(0);
    if (magic != legacy_magic && magic != extended_magic) return std::nullopt;
    const std::size_t number_size = magic == extended_magic ? 4 : 2;
    std::size_t count[5];
    for (std::size_t i = 0; i < 5; ++i) {
        count[i] = short_at(2 + 2 * i);
        // Counts are signed 16-bit numbers: a negative one makes no entry.
        if (count[i] >= 0x8000) return std::nullopt;
    }
    const auto [name_size, flag_count, number_count, string_count, table_size] = count;
    const std::size_t flags_at = header_size + name_size;
    // The numbers start at an even offset.
    const std::size_t numbers_at = flags_at + flag_count + (name_size + flag_count) % 2;
    const std::size_t numbers_end = numbers_at + number_count * number_size;
    if (numbers_end > bytes.size()) return std::nullopt;
    // The strings and their table must be in the file too.
    if (numbers_end + string_count * 2 + table_size > file_size) return std::nullopt;

    const auto flag = [&](std::size_t i) {
        return i < flag_count && (static_cast<std::int8_t>(byte(flags_at + i)) > 0);
    };
    // Absent (-1) and cancelled (-2) numbers are negative.
    const auto number = [&](std::size_t i) -> long {
        if (i >= number_count) return -1;
        const std::size_t at = numbers_at + i * number_size;
        std::uint32_t value = 0;
        for (std::size_t b = number_size; b-- > 0;) value = value << 8 | byte(at + b);
        if (number_size == 2) return static_cast<std::int16_t>(value);
        return static_cast<std::int32_t>(value);
    };
    terminfo_entry entry;
    entry.refused = flag(generic_type) || flag(hard_copy);
    entry.capabilities.colours = number(max_colors) > 0;
    entry.capabilities.back_colour_erase = flag(back_color_erase);
    return entry;
}

} // namespace quendix
