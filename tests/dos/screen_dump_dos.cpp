// SCRDUMP.COM, the DOS tests' own helper: `SCRDUMP CELLS CURSOR` writes the
// 4,000 bytes of the text page shown (character and attribute of each of
// the 80 x 25 cells, row by row) to CELLS, and the cursor's column and row
// (two bytes, from 1) to CURSOR, for the tests to read from Linux.
#include "dos_runtime/dos_calls.hpp"

#include <cstdint>

namespace {

using quendix::dos::registers;

bool write_file(const char* name, const char* bytes, std::uint16_t size) {
    registers r;
    r.ax = 0x3C00;
    r.dx = quendix::dos::offset_of(name);
    r = quendix::dos::int21(r);
    if (r.carry) return false;
    const std::uint16_t handle = r.ax;
    r = registers{};
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = size;
    r.dx = quendix::dos::offset_of(bytes);
    r = quendix::dos::int21(r);
    const bool written = !r.carry && r.ax == size;
    r = registers{};
    r.ax = 0x3E00;
    r.bx = handle;
    return !quendix::dos::int21(r).carry && written;
}

char cells[4000];

} // namespace

int main(int argc, char** argv) {
    using namespace quendix::dos;
    if (argc != 3) return 2;
    const std::uint8_t page = peek8(bios_data, bios_page);
    const std::uint16_t start = peek16(bios_data, bios_page_offset);
    registers mode;
    mode.ax = 0x0F00;
    const std::uint16_t segment = (int10(mode).ax & 0x7F) == 7 ? 0xB000 : 0xB800;
    for (std::uint16_t i = 0; i < sizeof cells; i += 2) {
        const std::uint16_t word = peek16(segment, static_cast<std::uint16_t>(start + i));
        cells[i] = static_cast<char>(word & 0xFF);
        cells[i + 1] = static_cast<char>(word >> 8);
    }
    // The cursor of each page at 0040:0050, a column and a row byte from 0.
    const std::uint16_t at = peek16(bios_data, static_cast<std::uint16_t>(0x50 + 2 * page));
    const char cursor[2] = {static_cast<char>((at & 0xFF) + 1), static_cast<char>((at >> 8) + 1)};
    return write_file(argv[1], cells, sizeof cells) && write_file(argv[2], cursor, 2) ? 0 : 1;
}
