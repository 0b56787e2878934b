/*
 * Resolves which folder holds the library. A pointer file in the configuration folder names a
 * configured folder; without one, the default folder in the data folder is used and created. A
 * broken or unreachable configuration is a Failure and never a fallback, so library_dir uses the
 * default folder only when no pointer file exists.
 */
#include "storage/location.h"

#include <cerrno>

namespace storage {

fs::path folder_config_path(const AppFolders& folders) {
  return folders.config / kPointerFileName;
}

fs::path default_library_dir(const AppFolders& folders) {
  return folders.data / kDefaultLibraryName;
}

fs::path ensure_default_library_dir(const AppFolders& folders) {
  fs::path folder = default_library_dir(folders);
  create_dir_all(folder);
  return folder;
}

std::optional<fs::path> read_library_config(const AppFolders& folders) {
  const fs::path pointer = folder_config_path(folders);
  TextRead read = read_text(pointer);
  if (read.outcome == TextRead::Outcome::NotFound) {
    struct stat st;
    // NotFound is checked again with lstat. The library counts as unconfigured only when nothing
    // at all stands at the path, not even a dangling link; anything else fails.
    if (sys_lstat(pointer, st) != 0 && errno == ENOENT) return std::nullopt;
    fail("Library configuration exists but cannot be read");
  }
  if (read.outcome == TextRead::Outcome::Failed) fail("Library configuration is unreadable: " + read.failure);
  const std::string_view location = trim_white_space(read.text);
  // Only an absolute location is accepted, and the pointer file is never rewritten here.
  if (location.empty() || location.front() != '/')
    fail("Library configuration contains an invalid location. Original configuration preserved.");
  fs::path folder{std::string(location)};
  check_library_dir(folder);
  return folder;
}

void check_library_dir(const fs::path& folder) {
  struct stat st;
  if (sys_stat(folder, st) != 0) fail("Configured library is unavailable: " + os_text(errno));
  if (!S_ISDIR(st.st_mode)) fail("Configured library is not a directory");
  if (const int error_number = probe_listing(folder))
    fail("Configured library is unreadable: " + os_text(error_number));
}

fs::path library_dir(const AppFolders& folders) {
  if (auto configured = read_library_config(folders)) return *configured;
  return ensure_default_library_dir(folders);
}

}  // namespace storage
