#include "fat_image.hpp"

#include "support/run_process.hpp"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace quendix::testing {
namespace {

run_result mtools(const std::vector<std::string>& argv) {
    std::vector<std::string> command{"env", "MTOOLS_SKIP_CHECK=1"};
    command.insert(command.end(), argv.begin(), argv.end());
    return run_process(std::filesystem::temp_directory_path(), command);
}

void must(const run_result& r, const std::string& what) {
    if (r.status != 0) throw std::runtime_error(what + " failed: " + r.err);
}

} // namespace

fat_image::fat_image() : path_(home_ / "floppy.img") {
    must(run_process(home_.path(), {"mkfs.vfat", "-C", path_.string(), "1440"}), "mkfs.vfat");
}

void fat_image::put(const std::string& name, const std::string& bytes, bool read_only) const {
    home_.write("file", bytes);
    must(mtools({"mcopy", "-o", "-i", path_.string(), (home_ / "file").string(), "::" + name}),
         "mcopy");
    if (read_only) must(mtools({"mattrib", "-i", path_.string(), "+r", "::" + name}), "mattrib");
}

void fat_image::fill() const {
    // mtools tells the bytes free; a file of as many takes every cluster.
    const run_result dir = mtools({"mdir", "-i", path_.string(), "::"});
    must(dir, "mdir");
    const std::size_t at = dir.out.find(" bytes free");
    if (at == std::string::npos) throw std::runtime_error("mdir told no free space: " + dir.out);
    std::size_t start = dir.out.rfind('\n', at);
    std::string number = dir.out.substr(start + 1, at - start - 1);
    number.erase(
        std::remove_if(number.begin(), number.end(), [](char c) { return c < '0' || c > '9'; }),
        number.end());
    put("FILLER.BIN", std::string(std::stoul(number), 'f'));
}

std::optional<std::string> fat_image::read(const std::string& name) const {
    const run_result r = mtools({"mtype", "-i", path_.string(), "::" + name});
    if (r.status != 0) return std::nullopt;
    return r.out;
}

std::vector<std::string> fat_image::names() const {
    const run_result r = mtools({"mdir", "-b", "-i", path_.string(), "::"});
    must(r, "mdir");
    std::vector<std::string> names;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("::/")) line.erase(0, 3);
        if (!line.empty()) names.push_back(line);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace quendix::testing
