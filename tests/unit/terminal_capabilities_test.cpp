// Reading terminfo's compiled entries: crafted entries, the places they are
// looked up in, and every entry of this system against terminfo's own library.
#include "console/terminal/terminal_capabilities.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
// Last: it defines capability names as macros.
#include <term.h>

namespace {

using namespace quendix;

// The magic numbers are octal, as terminfo gives them. The first marks an entry with 16-bit
// numbers, the second one with 32-bit numbers.
constexpr unsigned legacy = 0432;
constexpr unsigned extended = 01036;

// An entry as tic writes it: header, names, flags, numbers (16 or 32 bits),
// then `strings` string offsets and a string table of `table` bytes.
std::string entry_bytes(unsigned magic, const std::string& names, const std::vector<int>& flags,
                        const std::vector<long>& numbers, std::size_t strings = 2,
                        std::size_t table = 4) {
    std::string out;
    // Header fields are 16 bits wide, low byte first, whatever the byte order of the machine
    // running the test.
    const auto put16 = [&](unsigned v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    put16(magic);
    // The size of the names includes the NUL that ends them.
    put16(static_cast<unsigned>(names.size() + 1));
    put16(static_cast<unsigned>(flags.size()));
    put16(static_cast<unsigned>(numbers.size()));
    put16(static_cast<unsigned>(strings));
    put16(static_cast<unsigned>(table));
    out += names;
    out += '\0';
    for (const int f : flags) out += static_cast<char>(f);
    // Numbers start at an even offset. The header has 12 bytes, so names and flags alone decide:
    // "tt|test" with its NUL and 29 flags makes 37 and needs a padding byte, "t|test" makes 36 and
    // needs none.
    if ((names.size() + 1 + flags.size()) % 2 != 0) out += '\0';
    for (const long n : numbers) {
        // The conversion to unsigned keeps the two's complement bits, so -1 (absent) becomes bytes
        // of 0xFF and -2 (cancelled) 0xFE followed by 0xFF, in either width.
        const auto v = static_cast<unsigned long>(n);
        for (int b = 0; b < (magic == extended ? 4 : 2); ++b)
            out += static_cast<char>((v >> (8 * b)) & 0xFF);
    }
    // An offset of 0xFFFF marks a string capability as absent, so the string table can hold plain
    // zeros.
    out.append(strings * 2, '\xFF');
    out.append(table, '\0');
    return out;
}

// Flags up to bce (28) with the given ones set; numbers up to colors (13).
std::vector<int> flags_with(std::initializer_list<int> set, std::size_t count = 29) {
    // A smaller count makes an entry whose flags stop early; indices beyond it are left out.
    std::vector<int> flags(count, 0);
    for (const int i : set)
        if (static_cast<std::size_t>(i) < count) flags[static_cast<std::size_t>(i)] = 1;
    return flags;
}
std::vector<long> numbers_with_colours(long colours, std::size_t count = 15) {
    // Numbers not set are -1, absent. With a count of 13 or less there is no place for the colours
    // at all.
    std::vector<long> numbers(count, -1);
    if (count > 13) numbers[13] = colours;
    return numbers;
}

std::optional<terminfo_entry> read(const std::string& bytes) {
    // Passes the bytes as the complete file, so the size read and the size of the file agree.
    return read_terminfo_entry(bytes, bytes.size());
}

TEST(TerminfoEntry, CapabilitiesFromCraftedEntries) {
    struct entry_case {
        const char* name;
        std::string bytes;
        bool colours;
        bool erases_in_colour;
        bool refused;
    };
    const std::string full =
        entry_bytes(legacy, "t|test", flags_with({28}), numbers_with_colours(8));
    const entry_case cases[] = {
        {"colours and bce", full, true, true, false},
        // Read one byte early, no colours and the number before them would
        // make 1.
        {"names and flags of odd length, then padding",
         entry_bytes(legacy, "tt|test", flags_with({28}),
                     {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0x100, 0, -1}),
         false, true, false},
        {"no bce", entry_bytes(legacy, "t", flags_with({}), numbers_with_colours(8)), true, false,
         false},
        {"flags that end before bce",
         entry_bytes(legacy, "t", flags_with({}, 20), numbers_with_colours(8)), true, false, false},
        {"colours absent", entry_bytes(legacy, "t", flags_with({28}), numbers_with_colours(-1)),
         false, true, false},
        {"colours cancelled", entry_bytes(legacy, "t", flags_with({28}), numbers_with_colours(-2)),
         false, true, false},
        {"numbers that end before colours",
         entry_bytes(legacy, "t", flags_with({28}), numbers_with_colours(8, 10)), false, true,
         false},
        {"32-bit numbers",
         entry_bytes(extended, "t", flags_with({28}), numbers_with_colours(0x1000000)), true, true,
         false},
        {"32-bit colours absent",
         entry_bytes(extended, "t", flags_with({}), numbers_with_colours(-1)), false, false, false},
        {"generic", entry_bytes(legacy, "t", flags_with({6, 28}), numbers_with_colours(8)), true,
         true, true},
        {"hard copy", entry_bytes(legacy, "t", flags_with({7}), numbers_with_colours(8)), true,
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entry = read(c.bytes);
        // A generic or hard copy entry is still a well-formed one: it parses, its capabilities are
        // filled in, and refused is set besides.
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->capabilities.colours, c.colours);
        EXPECT_EQ(entry->capabilities.back_colour_erase, c.erases_in_colour);
        EXPECT_EQ(entry->refused, c.refused);
    }
}

TEST(TerminfoEntry, BrokenFilesAreNoEntries) {
    const std::string full =
        entry_bytes(legacy, "t|test", flags_with({28}), numbers_with_colours(8));
    std::string bad_magic = full;
    bad_magic[0] = '\x1B';
    std::string negative_count = full;
    // Byte 7 is the high byte of the count of numbers, after magic, names and flags at two bytes
    // each. 0x80 there sets the sign bit of the 16-bit field.
    negative_count[7] = '\x80';
    // The full entry has 86 bytes: header 12, names 7, flags 29, numbers 30, string offsets 4 and
    // table 4. "numbers cut" leaves 64, which end after the eighth of 15 numbers, before the
    // colours. With the last byte gone the numbers are intact, but the sizes in the header no
    // longer fit the file.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header cut", full.substr(0, 11)},
        {"numbers cut", full.substr(0, full.size() - 8 - 4 - 10)},
        {"string table cut", full.substr(0, full.size() - 1)},
        {"other magic", bad_magic},
        {"negative count", negative_count},
    };
    for (const auto& c : cases) EXPECT_FALSE(read(c.bytes).has_value()) << c.name;
    // The start read may be shorter than the file: the file's size decides.
    EXPECT_TRUE(
        read_terminfo_entry(std::string_view(full).substr(0, full.size() - 6), full.size()));
}

// The environment's variables for one test, put back afterwards.
class environment {
  public:
    void set(const char* name, const std::string& value) {
        // Must come before the change, or the new value would be saved as the old one.
        remember(name);
        setenv(name, value.c_str(), 1);
    }
    void unset(const char* name) {
        remember(name);
        unsetenv(name);
    }
    // A variable that was not set before is removed again, not left behind as an empty string.
    ~environment() {
        for (const auto& [name, value] : saved_)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
    }

  private:
    void remember(const char* name) {
        for (const auto& s : saved_)
            if (s.first == name) return;
        const char* value = std::getenv(name);
        // Copied into a string, because the pointer from getenv may no longer be valid once the
        // variable is changed.
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class scratch {
  public:
    scratch() {
        // mkdtemp replaces the X's in place, so the name has to be a writable array.
        char name[] = "/tmp/quendix-terminfo-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~scratch() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }
    // An entry under the name's first character, as tic places it.
    void put(const std::filesystem::path& dir, const std::string& name,
             const std::string& bytes) const {
        std::filesystem::create_directories(path_ / dir / name.substr(0, 1));
        // The stream is a temporary, closed at the end of the statement, so the bytes are in the
        // file before a lookup reads it.
        std::ofstream(path_ / dir / name.substr(0, 1) / name, std::ios::binary) << bytes;
    }

  private:
    std::filesystem::path path_;
};

// terminfo's own places in its order: TERMINFO, ~/.terminfo, TERMINFO_DIRS,
// the system's. A broken entry or a FIFO is passed over, a refused entry
// gives the name's defaults.
TEST(TerminfoEntry, LookedUpWhereTerminfoLooks) {
    scratch dir;
    const std::string no_colours =
        entry_bytes(legacy, "q", flags_with({28}), numbers_with_colours(-1));
    const std::string no_bce = entry_bytes(legacy, "q", flags_with({}), numbers_with_colours(8));
    const std::string generic = entry_bytes(legacy, "q", flags_with({6}), numbers_with_colours(-1));
    dir.put("env", "qa", no_colours);
    dir.put("home/.terminfo", "qa", no_bce);
    dir.put("home/.terminfo", "qb", no_bce);
    dir.put("list1", "qc", "broken");
    dir.put("list2", "qc", no_colours);
    dir.put("list2", "qd", generic);
    dir.put("env", "xterm", no_colours);
    std::filesystem::create_directories(dir.path() / "list1/q");
    ASSERT_EQ(mkfifo((dir.path() / "list1/q/qe").c_str(), 0600), 0);
    dir.put("list2", "qe", no_bce);
    // Names of 1,500 bytes: the numbers end far into the file.
    dir.put("list2", "qf",
            entry_bytes(legacy, "qf|" + std::string(1500, 'n'), flags_with({28}),
                        numbers_with_colours(-1)));
    // A place whose path is longer than most.
    const std::filesystem::path deep = std::filesystem::path("list3") / std::string(250, 'd') /
                                       std::string(250, 'd') / std::string(250, 'd') /
                                       std::string(250, 'd') / std::string(250, 'd');
    dir.put(deep, "qg", no_colours);

    environment env;
    env.set("TERMINFO", (dir.path() / "env").string());
    env.set("HOME", (dir.path() / "home").string());
    env.set("TERMINFO_DIRS", (dir.path() / "list1").string() + ":" +
                                 (dir.path() / "list2").string() + ":" +
                                 (dir.path() / deep).string());
    const struct {
        const char* term;
        bool colours;
        bool erases_in_colour;
    } cases[] = {
        {"qa", false, true},     // TERMINFO before ~/.terminfo
        {"qb", true, false},     // ~/.terminfo
        {"qc", false, true},     // a broken entry passed over
        {"qd", true, true},      // generic: by name
        {"qe", true, false},     // a FIFO passed over, not waited on
        {"qf", false, true},     // long names
        {"qg", false, true},     // a long path
        {"xterm", false, true},  // before the system's own
        {"screen", true, false}, // the system's own
        {"no-such-terminal", true, true},
        {"screen.unknown", true, false},
        {"../env/q/qa", true, true}, // no way out of the places
        {"q/qa", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        const terminal_capabilities caps = capabilities_of(c.term);
        EXPECT_EQ(caps.colours, c.colours);
        EXPECT_EQ(caps.back_colour_erase, c.erases_in_colour);
    }
}

// What terminfo's own library makes of a terminal name.
terminal_capabilities as_terminfo_sees(const std::string& name) {
    int found = 0;
    // Given a place for its status, setupterm returns an error instead of ending the program. A
    // hard copy terminal sets found to 1 yet fails, and a generic one sets 0, so both values are
    // checked.
    if (setupterm(name.c_str(), STDOUT_FILENO, &found) != 0 || found != 1) {
        // A refused entry stays loaded.
        if (cur_term != nullptr) del_curterm(cur_term);
        return capabilities_by_name(name);
    }
    terminal_capabilities caps;
    // Arrays rather than literals, since the library may declare these parameters as plain char*.
    char colour_count[] = "colors";
    char erases_in_colour[] = "bce";
    // Absent or cancelled numbers come back negative, so anything above 0 means colours.
    caps.colours = tigetnum(colour_count) > 0;
    caps.back_colour_erase = tigetflag(erases_in_colour) > 0;
    // Each setupterm loads another terminal; without this, the loop over all names would pile them
    // up.
    del_curterm(cur_term);
    return caps;
}

TEST(TerminfoEntry, EveryEntryOfThisSystemAsTerminfoReadsIt) {
    // The same name may lie in several places; the set has it looked up once.
    std::set<std::string> names;
    for (const char* place : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        std::error_code error;
        // With an error code, a place that does not exist gives an empty range instead of an
        // exception.
        for (const auto& e : std::filesystem::recursive_directory_iterator(place, error))
            if (e.is_regular_file()) names.insert(e.path().filename().string());
    }
    // Without entries the loop below would compare nothing and pass.
    ASSERT_GT(names.size(), 20u)
        << "terminfo's entries not found (Debian: ncurses-base, ncurses-term)";
    for (const std::string& name : names) {
        // Both sides look the name up by themselves, so this compares the choice of file as well
        // as the reading of it.
        const terminal_capabilities want = as_terminfo_sees(name);
        const terminal_capabilities got = capabilities_of(name.c_str());
        EXPECT_EQ(got.colours, want.colours) << name;
        EXPECT_EQ(got.back_colour_erase, want.back_colour_erase) << name;
    }
}

} // namespace
