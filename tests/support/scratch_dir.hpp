#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quendix::testing {

// A fresh directory under the system's temporary directory (or under
// `parent`), removed with everything in it when the value goes.
class scratch_dir {
  public:
    scratch_dir();
    explicit scratch_dir(const std::filesystem::path& parent);
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    void write(const std::string& name, const std::string& bytes) const;
    // The file's bytes, or nothing when there is no regular file of that name.
    std::optional<std::string> read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // The names of the entries, sorted.
    std::vector<std::string> names() const;

  private:
    std::filesystem::path path_;
};

// A file of the test fixtures folder, or of the examples folder.
std::string fixture(const std::string& name);
std::string example(const std::string& name);

// Text lines joined with CR LF, each line ended.
std::string dos_lines(const std::vector<std::string>& lines);

} // namespace quendix::testing
