#include "support/scratch_volume.hpp"

#include "support/run_process.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace quendix::testing {
namespace {

constexpr long fuse_magic = 0x65735546;

// The program's full name: on PATH, or where Debian puts system tools, which
// a user's PATH may lack.
std::optional<std::string> find_program(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(std::string(path != nullptr ? path : "") + ":/usr/sbin:/sbin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string full = dir + "/" + program;
        if (!dir.empty() && access(full.c_str(), X_OK) == 0) return full;
    }
    return std::nullopt;
}

std::string output_of(const run_result& run) {
    return run.out + run.err;
}

} // namespace

std::optional<std::string> fat_tools_missing() {
    std::string missing;
    for (const auto& [program, package] :
         {std::pair{"mkfs.vfat", "dosfstools"}, std::pair{"fusefat", "fusefat"}})
        if (!find_program(program))
            missing += (missing.empty() ? "" : ", ") + std::string(program) + " (" + package + ")";
    // fuse3 makes fusermount a link to its fusermount3, but only in its
    // postinst; root can unmount with umount anyway.
    if (!find_program("fusermount") && !find_program("fusermount3") && geteuid() != 0)
        missing += std::string(missing.empty() ? "" : ", ") + "fusermount (fuse or fuse3)";
    if (missing.empty()) return std::nullopt;
    return "not installed: " + missing;
}

scratch_volume::scratch_volume(kind what, std::uint64_t bytes) : root_(home_ / "volume") {
    std::filesystem::create_directory(root_);
    if (what == kind::fat)
        mount_fat(bytes);
    else
        mount_with_root(what, bytes);
}

void scratch_volume::mount_with_root(kind what, std::uint64_t bytes) {
    if (geteuid() != 0) {
        failure_ = "mounting a file system needs root";
        return;
    }
    std::vector<std::string> mount;
    if (what == kind::tmpfs) {
        mount = {"mount", "-t",          "tmpfs", "-o", "size=" + std::to_string(bytes),
                 "tmpfs", root_.string()};
    } else {
        const std::filesystem::path image = home_ / "ext4.img";
        home_.write("ext4.img", "");
        std::filesystem::resize_file(image, bytes);
        const auto made = run_process(
            home_.path(), {"mkfs.ext4", "-q", "-F", "-m", "5", "-b", "4096", image.string()});
        if (made.status != 0) {
            failure_ = "mkfs.ext4 failed: " + output_of(made);
            return;
        }
        mount = {"mount", "-o", "loop", image.string(), root_.string()};
    }
    const auto mounted = run_process(home_.path(), mount);
    if (mounted.status != 0) {
        failure_ = "cannot mount here: " + output_of(mounted);
        return;
    }
    mounted_ = true;
}

void scratch_volume::mount_fat(std::uint64_t bytes) {
    const int fuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) {
        failure_ =
            std::string("FUSE is missing: /dev/fuse cannot be opened: ") + std::strerror(errno);
        return;
    }
    close(fuse);

    const std::filesystem::path image = home_ / "fat.img";
    home_.write("fat.img", "");
    std::filesystem::resize_file(image, bytes);
    const auto made = run_process(home_.path(), {*find_program("mkfs.vfat"), image.string()});
    if (made.status != 0) {
        failure_ = "mkfs.vfat failed: " + output_of(made);
        return;
    }
    // fusefat goes on in the background: its output goes to a log, not to
    // the pipes the run waits on. Single-threaded, as its writing is young;
    // hard_remove, as a FAT drive has no hidden stand-ins for files that a
    // late release still holds open.
    const std::string log = (home_ / "fusefat.log").string();
    const auto mount = run_process(
        home_.path(), {"sh", "-c", "exec \"$0\" -s -o rw+,hard_remove \"$1\" \"$2\" >\"$3\" 2>&1",
                       *find_program("fusefat"), image.string(), root_.string(), log});
    struct statfs fs {};
    if (mount.status != 0 || statfs(root_.c_str(), &fs) != 0 || fs.f_type != fuse_magic) {
        failure_ = "fusefat cannot mount here: " + home_.read("fusefat.log").value_or("");
        return;
    }
    mounted_ = true;
    fuse_ = true;
}

scratch_volume::~scratch_volume() {
    if (!mounted_) return;
    if (fuse_) {
        for (const char* program : {"fusermount", "fusermount3"})
            if (const auto full = find_program(program))
                if (run_process(home_.path(), {*full, "-u", root_.string()}).status == 0) return;
    } else if (run_process(home_.path(), {"umount", root_.string()}).status == 0) {
        return;
    }
    run_process(home_.path(), {"umount", "-l", root_.string()});
}

free_blocks free_blocks_of(const std::filesystem::path& path) {
    sync();
    struct statvfs vfs {};
    if (statvfs(path.c_str(), &vfs) != 0) return {};
    return {vfs.f_bfree, vfs.f_bavail};
}

void PrintTo(const free_blocks& blocks, std::ostream* os) {
    *os << blocks.to_root << " free, " << blocks.to_anybody << " to anybody";
}

} // namespace quendix::testing
