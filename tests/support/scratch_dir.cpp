/*
 * Keeps a uniquely named temporary directory for the life of an object and reads and writes files
 * in it by name. Lookups use lstat, so a link counts as itself: exists is true even for a dangling
 * one, while read returns nothing for it. fixture and example share slurp with read, and throw
 * where a file cannot be opened.
 */
#include "support/scratch_dir.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace quendix::testing {
namespace {

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

scratch_dir::scratch_dir() : scratch_dir(std::filesystem::temp_directory_path()) {}

scratch_dir::scratch_dir(const std::filesystem::path& parent) {
    std::string pattern = (parent / "quendix-test-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs a writable string, which then holds the
    // real name.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

scratch_dir::~scratch_dir() {
    std::error_code ignored;
    // Tests may leave entries without write permission behind.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    // The walk enters a directory only after the loop body has run for it, so a locked one is
    // opened up before its contents are listed.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
        if (entry.is_directory(ignored))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void scratch_dir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Flushing here turns a failed open or write into an exception; the stream's destructor would
    // pass over it silently.
    if (!out.flush()) throw std::runtime_error("cannot write " + name);
}

std::optional<std::string> scratch_dir::read(const std::string& name) const {
    struct stat st {};
    if (lstat((path_ / name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return slurp(path_ / name);
}

bool scratch_dir::exists(const std::string& name) const {
    struct stat st {};
    return lstat((path_ / name).c_str(), &st) == 0;
}

std::vector<std::string> scratch_dir::names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorted names can be compared as a whole list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string fixture(const std::string& name) {
    return slurp(std::filesystem::path(QUENDIX_FIXTURES) / name);
}

std::string example(const std::string& name) {
    return slurp(std::filesystem::path(QUENDIX_EXAMPLES) / name);
}

std::string dos_lines(const std::vector<std::string>& lines) {
    std::string text;
    // The last line is ended too: "a" and "b" give "a\r\nb\r\n", and an empty list gives an empty
    // text.
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

} // namespace quendix::testing
