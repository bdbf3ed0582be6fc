// UNITS.COM: the portable code's own rules checked as the DOS program runs
// them, compiled as 16-bit code with our run-time: the arguments' 16-bit
// reading, the screen model, the line reader and the text writer on DOS
// files (with the DOS build's small buffers), our heap, 64-bit division,
// the clock and the interrupt handlers. `UNITS REPORT` writes one line for each failed check and a
// last line with the count to REPORT; ERRORLEVEL 1 when any check failed.
#include "console/screen/screen.hpp"
#include "dos_runtime/heap.hpp"
#include "driver/arguments.hpp"
#include "io/write_all.hpp"
#include "userfile/dos_text_writer.hpp"
#include "userfile/file_system.hpp"
#include "userfile/line_reader.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using namespace quendix;

namespace {

std::string report;
int checks = 0;
int failures = 0;

void check(bool ok, const std::string& what) {
    ++checks;
    if (ok) return;
    ++failures;
    report += "FAIL " + what + "\n";
}

void leading_numbers() {
    struct row {
        const char* text;
        std::uint16_t value;
    };
    const row rows[] = {
        {"45", 45},        {"45min", 45},
        {"V-SYSOP", 0},    {"-5", 65531},
        {" \t12", 12},     {"+-3", 0},
        {"65535", 65535},  {"65536", 0},
        {"65537", 1},      {"-65536", 0},
        {"4294967297", 1}, {"18446744073709551617", 1},
        {"12a34", 12},     {"000000000000000000000000000045", 45},
    };
    for (const row& r : rows)
        check(leading_number(r.text) == r.value, std::string("leading number of ") + r.text);
}

void sorting() {
    const auto sorted = [](std::vector<std::string_view> args) {
        return sort_arguments(read_command_line(args).values);
    };
    const sorted_arguments typical = sorted({"45", "V-SYSOP"});
    check(typical.refusal.empty() && typical.values[line_kind::security_level] == "V-SYSOP" &&
              typical.values[line_kind::time_left] == "45",
          "45 V-SYSOP sorted");
    check(!sorted({"ABCDEFGHIJKLMNOPQRSTUVWXY"}).refusal.empty(), "a 25-character level refused");
    check(!sorted({"1234567890"}).refusal.empty(), "a 10-character time refused");
    check(sorted({"--time=V-SYSOP"}).values[line_kind::time_left] == "V-SYSOP", "--time= named");
    check(read_command_line({"/?"}).what == request::help, "/? asks for help");
}

void screen_model() {
    screen s;
    s.move_cursor(79, 3);
    s.write("abc\ndef");
    check(s.at(79, 3).ch == 'a' && s.at(80, 3).ch == 'b' && s.at(1, 4).ch == 'c',
          "wrap after column 80");
    check(s.at(2, 5).ch == 'd' && s.cursor_column() == 5 && s.cursor_row() == 5,
          "line feed keeps the column");
    s.move_cursor(1, 25);
    s.write("x\n");
    check(s.at(1, 24).ch == 'x' && s.cursor_row() == 25, "scroll at row 25");
}

// A DOS file of the test holding the bytes, written through the program's
// own calls.
file_handle made(const char* name) {
    fs::remove_if_present(name);
    file_handle file = no_file;
    return fs::claim_new_file(name, file) == fs::claim::made ? file : no_file;
}

file_handle file_holding(const char* name, const std::string& bytes) {
    const file_handle out = made(name);
    if (out == no_file || !write_all(out, bytes) || !fs::close_file(out)) return no_file;
    return fs::open_user_file(name, "NONE.BAK");
}

// The lines and the unfinished rest that a reader makes of the bytes, each
// line compared as it comes: the heap of a .COM holds few long lines.
void reading_rule(const char* name, const std::string& bytes,
                  const std::vector<std::string_view>& lines, std::string_view unfinished) {
    const file_handle in = file_holding("READ.TMP", bytes);
    check(in != no_file, std::string("file for ") + name);
    if (in == no_file) return;
    dos_line_reader reader(in);
    std::string line;
    // Room for the longest at once: doubling it would take more than the heap.
    std::size_t longest = unfinished.size();
    for (const std::string_view l : lines) longest = std::max(longest, l.size());
    line.reserve(longest);
    std::string_view chunk;
    std::size_t count = 0;
    bool same = true;
    for (dos_line_reader::outcome got;
         (got = reader.read_chunk(chunk)) == dos_line_reader::outcome::line_goes_on ||
         got == dos_line_reader::outcome::line_ended;) {
        same = same && chunk.size() <= dos_line_reader::buffer_size;
        line += chunk;
        if (got == dos_line_reader::outcome::line_ended) {
            same = same && count < lines.size() && line == lines[count];
            ++count;
            line.clear();
        }
    }
    fs::close_file(in);
    fs::remove_if_present("READ.TMP");
    check(same && count == lines.size() && line == unfinished,
          std::string("reading rule: ") + name);
}

// A line of `length` times the character and its line feed, in a string of
// just that size: `+` would double it, and the heap has no room for that.
std::string line_of(std::size_t length, char c) {
    std::string out;
    out.reserve(length + 1);
    return out.append(length, c).append(1, '\n');
}

void line_reading() {
    constexpr std::size_t buffer = dos_line_reader::buffer_size;
    reading_rule("carriage returns", "a\r\nb\r\r\n\rc\rd\n", {"a\n", "b\n", "cd\n"}, "");
    {
        const std::string long_line = line_of(buffer + 100, 'x');
        reading_rule("long line", long_line + "b\n", {long_line, "b\n"}, "");
    }
    {
        std::string split = line_of(buffer - 1, 'a');
        const std::string line = split;
        split.insert(split.size() - 1, "\r");
        reading_rule("CR LF split by the buffer", split, {line}, "");
    }
    reading_rule("Ctrl-Z",
                 "a\nb\x1a"
                 "c\nd\n",
                 {"a\n"}, "b");
}

std::string contents(const char* name) {
    std::string bytes;
    const file_handle in = fs::open_user_file(name, "NONE.BAK");
    char chunk[512];
    for (long n; in != no_file && (n = fs::read_some(in, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<std::size_t>(n));
    if (in != no_file) fs::close_file(in);
    return bytes;
}

void text_writing() {
    const std::string big(dos_text_writer::buffer_size + 300, 'z');

    {
        dos_text_writer writer(made("WRITE.TMP"));
        check(writer.write("one\n") && writer.write(big) && writer.write("\nend") &&
                  writer.close_forced_to_disk(),
              "writes past the buffer");
    }
    const std::string written = contents("WRITE.TMP");
    check(written.size() == big.size() + 10 && written.starts_with("one\r\n") &&
              written.ends_with("\r\nend") && written.find_first_not_of('z', 5) == big.size() + 5,
          "CR LF and every byte in order");
    fs::remove_if_present("WRITE.TMP");
}

void heap() {
    void* a = dos::allocate(3000);
    void* b = dos::allocate(3000);
    void* c = dos::allocate(10);
    check(a != nullptr && b != nullptr && c != nullptr && a != b, "blocks apart");
    dos::release(a);
    dos::release(b);
    // The two freed neighbours make one block again.
    void* d = dos::allocate(5800);
    check(d == a, "freed neighbours joined");
    check(dos::allocate(60000) == nullptr, "more than the heap: none");
    dos::release(c);
    dos::release(d);
}

void long_division() {
    volatile std::int64_t n = -7;
    volatile std::int64_t d = 2;
    volatile std::uint64_t big = 0x0123456789ABCDEFull;
    volatile std::uint64_t by = 12345;
    check(n / d == -3 && n % d == -1, "-7 / 2");
    check(-n / -d == -3 && -n % -d == 1, "7 / -2");
    constexpr std::uint64_t q = 0x0123456789ABCDEFull / 12345;
    constexpr std::uint64_t r = 0x0123456789ABCDEFull % 12345;
    check(big / by == q && big % by == r, "64-bit quotient and remainder");
}

void the_clock() {
    using namespace std::chrono;
    const auto start = steady_clock::now();
    std::this_thread::sleep_for(milliseconds(60));
    const auto waited = duration_cast<milliseconds>(steady_clock::now() - start);
    check(waited >= milliseconds(50) && waited < milliseconds(2000), "a wait of 60 ms");
}

// The start-up's handlers, called as DOS calls them: a critical error is
// failed (AL 3), and Ctrl-C returns to the run; DOS's own handler would end
// the program here, and no report would be written.
void interrupt_handlers() {
    std::uint16_t ax = 0x0000;
    asm volatile("int $0x24" : "+a"(ax) : : "memory", "cc");
    check((ax & 0xFF) == 3, "a critical error is failed");
    asm volatile("int $0x23" : : : "memory", "cc");
    check(true, "Ctrl-C does not end the run");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    leading_numbers();
    sorting();
    screen_model();
    line_reading();
    text_writing();
    heap();
    long_division();
    the_clock();
    interrupt_handlers();
    report += std::to_string(checks) + " checks, " + std::to_string(failures) + " failed\n";
    const file_handle out = made(argv[1]);
    if (out == no_file || !write_all(out, report) || !fs::close_file(out)) return 2;
    return failures == 0 ? 0 : 1;
}
