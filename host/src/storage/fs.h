// The article store's thin layer over the file system: failure texts, text
// reading, folder creation and the few system calls the store makes. Every
// failure of the store is a storage::Failure whose text the page receives.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "storage/text.h"

namespace storage {

namespace fs = std::filesystem;

// A reported failure of a store operation (not an internal fault).
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& message);
// "No such file or directory (os error 2)".
std::string os_text(int error_number);
[[noreturn]] void fail_os(int error_number);

// A path's bytes as text, every invalid UTF-8 sequence replaced by U+FFFD.
std::string path_text(const fs::path& path);

// Reading a whole file as UTF-8 text. Only a regular file is read, opened
// without blocking, so a pipe under a store name never holds the store up.
// With Links::refuse a symbolic link at the path is not followed and reads
// as a failure: names the store writes itself are never links.
enum class Links { follow, refuse };
struct TextRead {
  enum class Outcome { Ok, NotFound, Failed };
  Outcome outcome = Outcome::Failed;
  std::string text;     // when Ok
  std::string failure;  // when not Ok: the failure text
};
TextRead read_text(const fs::path& path, Links links = Links::follow);
inline constexpr std::string_view kNotRegular = "not a regular file";

// The names in a folder, "." and ".." left out, in the order the system
// gives them. A Failure with the failure text of opening or reading it.
std::vector<std::string> entry_names(const fs::path& folder);

// System calls on paths. A path holding a NUL byte cannot name a file: these
// answer EINVAL for it rather than act on the shorter path the NUL would cut.
// Each answers 0 or -1 with errno set, like the calls they wrap.
int sys_stat(const fs::path& path, struct stat& out);
int sys_lstat(const fs::path& path, struct stat& out);
int sys_open(const fs::path& path, int flags, mode_t mode = 0);
int sys_mkdir(const fs::path& path);
int sys_rename(const fs::path& from, const fs::path& to);
int sys_unlink(const fs::path& path);
int sys_rmdir(const fs::path& path);

bool has_metadata(const fs::path& path);  // its metadata can be read (links followed)
bool is_regular_entry(const fs::path& path);  // a regular file itself, not a link to one
// The folder and every missing parent (0777 less the mask); an existing
// folder is success. Fails with the failure text of the creation.
void create_dir_all(const fs::path& path);
// Probes that a folder can be opened for listing; the errno of the failure, or 0.
int probe_listing(const fs::path& path);

}  // namespace storage
