/*
 * Looks at entries through lstat, so a symbolic link reports its own mode and owner, and changes
 * the umask, which the whole process shares, for a scope.
 */
#include "support/file_modes.hpp"

#include <sys/stat.h>

namespace quendix::testing {

int mode_of(const scratch_dir& dir, const std::string& name) {
    struct stat st {};
    if (lstat((dir / name).c_str(), &st) != 0) return -1;
    // Masking drops the file type bits: a regular file's 0100644 becomes 0644.
    return static_cast<int>(st.st_mode & 07777);
}

void PrintTo(const entry_state& s, std::ostream* os) {
    *os << std::oct << s.mode << std::dec << " " << s.uid << ":" << s.gid << " " << s.bytes.size()
        << " bytes";
}

entry_state state_of(const scratch_dir& dir, const std::string& name) {
    struct stat st {};
    if (lstat((dir / name).c_str(), &st) != 0) return {};
    return {dir.read(name).value_or(""), st.st_mode & 07777, st.st_uid, st.st_gid};
}

scoped_umask::scoped_umask(mode_t mask) : old_(umask(mask)) {}
scoped_umask::~scoped_umask() {
    umask(old_);
}

} // namespace quendix::testing
