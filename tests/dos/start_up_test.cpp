// What QUENDIX.COM needs before it starts: a 386, read as an 8086 reads
// the processor test (DOSBox emulates nothing older than a 386, so the
// sequence that must run on an 8086 or a 286 is checked here as code,
// instruction by instruction, up to the message it shows there), and DOS
// 3.0, in DOSBox made to say it is DOS 2.11.
#include "dos_screen_check.hpp"
#include "dosbox_session.hpp"
#include "support/run_process.hpp"
#include "support/scratch_dir.hpp"
#include "support/screen_cases.hpp"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

namespace quendix::testing {
namespace {

const std::string message = "QUENDIX needs a 386 or later\r\n$";

struct instruction {
    unsigned offset;
    std::string bytes;
    std::string mnemonic;
    std::string operands;
};

std::vector<instruction> as_8086_code(std::size_t length) {
    const run_result r = run_process(std::filesystem::temp_directory_path(),
                                     {"objdump", "-D", "-b", "binary", "-m", "i8086",
                                      "--stop-address=" + std::to_string(length), QUENDIX_BINARY});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<instruction> code;
    const std::regex line(R"(^\s*([0-9a-f]+):\t([0-9a-f ]+?)\s*\t(\S+)\s*(.*)$)");
    std::istringstream lines(r.out);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (std::regex_match(text, m, line))
            code.push_back(
                {static_cast<unsigned>(std::stoul(m[1], nullptr, 16)), m[2], m[3], m[4]});
    }
    return code;
}

TEST(DosStartUp, ProcessorTestRunsOnAn8086) {
    std::ifstream in(QUENDIX_BINARY, std::ios::binary);
    const std::string program(std::istreambuf_iterator<char>(in), {});
    const std::size_t at = program.find(message);
    ASSERT_NE(at, std::string::npos) << "no message for an 8086 or a 286";
    const std::vector<instruction> code = as_8086_code(at);
    ASSERT_FALSE(code.empty());
    // Instructions of the 8086 alone: no operand or address size prefix
    // (66h, 67h), no two-byte opcode (0Fh), no 186 or later instruction.
    const std::set<std::string> of_the_8086 = {"pushf", "popf", "push", "pop", "mov", "and",
                                               "or",    "test", "cmp",  "je",  "jne", "int"};
    for (const instruction& i : code) {
        EXPECT_TRUE(of_the_8086.count(i.mnemonic)) << i.offset << ": " << i.mnemonic;
        const std::string first = i.bytes.substr(0, 2);
        EXPECT_TRUE(first != "66" && first != "67" && first != "0f") << i.offset << ": " << i.bytes;
    }
    // The one way on, on a 386, is past the message; the other ends the run
    // with status 1 after showing it.
    const auto on = std::find_if(code.begin(), code.end(),
                                 [](const instruction& i) { return i.mnemonic == "jne"; });
    ASSERT_NE(on, code.end());
    std::ostringstream past_message;
    past_message << "0x" << std::hex << at + message.size();
    EXPECT_EQ(on->operands, past_message.str());
    const bool exits_with_1 = std::any_of(code.begin(), code.end(), [](const instruction& i) {
        return i.mnemonic == "mov" && i.operands == "$0x4c01,%ax";
    });
    EXPECT_TRUE(exits_with_1);
}

// DOS 2 has neither "create new file" nor sharing modes, and DOS 3.0 takes
// a critical error's "fail" as "abort": the run says so and ends before it
// looks at a file.
TEST(DosStartUp, OlderDosIsRefused) {
    scratch_dir dirs[2];
    dosbox_session dosbox;
    std::size_t runs[2];
    const char* versions[2] = {"VER SET 2 11", "VER SET 3 0"};
    for (int i = 0; i < 2; ++i) {
        put_sample(dirs[i]);
        runs[i] = dosbox.add_run(dirs[i], {"V-SYSOP", "45"}, {versions[i]}, {"VER SET 5 0"});
    }
    ASSERT_TRUE(dosbox.run()) << dosbox.failure();
    expected_screen screen;
    for (int row = 1; row <= 25; ++row) screen.put(1, row, std::u32string(80, U' '));
    screen.put(1, 1, U"QUENDIX needs DOS 3.1 or later", colour::light_grey);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(versions[i]);
        EXPECT_EQ(dosbox.result(runs[i]).status, 1);
        EXPECT_TRUE(shows(dosbox.result(runs[i]), screen, 2));
        EXPECT_EQ(dirs[i].names(), std::vector<std::string>{"USERINFO.DAT"});
        EXPECT_EQ(dirs[i].read("USERINFO.DAT"), sample_text());
    }
}

} // namespace
} // namespace quendix::testing
