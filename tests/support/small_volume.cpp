/*
 * Mounts a small file system for a test by running the system's mount tools, and counts its free
 * blocks. The constructor stops at the first step that fails and keeps the reason in failure_, so
 * callers look there before using root(). The destructor undoes only a mount that succeeded.
 */
#include "support/small_volume.hpp"

#include "support/run_process.hpp"

#include <ostream>
#include <sys/statvfs.h>
#include <unistd.h>

namespace quendix::testing {

small_volume::small_volume(kind what, std::uint64_t bytes) : root_(home_ / "volume") {
    std::filesystem::create_directory(root_);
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
        // resize_file needs an existing file, so an empty one is written first and then extended
        // to the volume's size.
        home_.write("ext4.img", "");
        std::filesystem::resize_file(image, bytes);
        const auto made = run_process(
            home_.path(), {"mkfs.ext4", "-q", "-F", "-m", "5", "-b", "4096", image.string()});
        if (made.status != 0) {
            failure_ = "mkfs.ext4 failed: " + made.out + made.err;
            return;
        }
        mount = {"mount", "-o", "loop", image.string(), root_.string()};
    }
    const auto mounted = run_process(home_.path(), mount);
    if (mounted.status != 0) {
        failure_ = "cannot mount here: " + mounted.out + mounted.err;
        return;
    }
    mounted_ = true;
}

// Runs before home_ is destroyed, so the volume is detached before its mount point is removed.
small_volume::~small_volume() {
    if (!mounted_) return;
    // A busy volume refuses the plain umount; -l detaches it from the tree at once.
    if (run_process(home_.path(), {"umount", root_.string()}).status != 0)
        run_process(home_.path(), {"umount", "-l", root_.string()});
}

free_blocks free_blocks_of(const std::filesystem::path& path) {
    sync();
    struct statvfs vfs {};
    // A failed query gives zero for both counts.
    if (statvfs(path.c_str(), &vfs) != 0) return {};
    return {vfs.f_bfree, vfs.f_bavail};
}

void PrintTo(const free_blocks& blocks, std::ostream* os) {
    *os << blocks.to_root << " free, " << blocks.to_anybody << " to anybody";
}

} // namespace quendix::testing
