#pragma once
// Permission bits, owners and the umask, for the tests of what a run makes.
#include "support/scratch_dir.hpp"

#include <ostream>
#include <string>
#include <sys/types.h>

namespace quendix::testing {

// The permission bits of an entry (not followed if it is a link), or -1.
int mode_of(const scratch_dir& dir, const std::string& name);

// An entry's bytes (empty unless a regular file), permission bits and owner.
struct entry_state {
    std::string bytes;
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    bool operator==(const entry_state&) const = default;
};
void PrintTo(const entry_state& s, std::ostream* os);
// All zero where there is no such entry.
entry_state state_of(const scratch_dir& dir, const std::string& name);

// Sets the process's umask for the life of the value.
class scoped_umask {
  public:
    explicit scoped_umask(mode_t mask);
    ~scoped_umask();
    scoped_umask(const scoped_umask&) = delete;
    scoped_umask& operator=(const scoped_umask&) = delete;

  private:
    mode_t old_;
};

} // namespace quendix::testing
