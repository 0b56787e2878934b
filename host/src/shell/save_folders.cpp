/*
 * Remembers, for each kind of file, the folder of the last save during this run, so the next save
 * dialog for that kind can open there. saved() records a file's parent folder under kind_of's key,
 * and folder_for() looks that key up. A remembered folder that is no longer a directory gives way
 * to the fallback.
 */
#include "shell/save_folders.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace shell {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

std::string SaveFolders::kind_of(std::string_view suggested_name) {
  const std::string name = lower(suggested_name);
  const auto dot = name.rfind('.');
  // With no dot, or only a leading one as in ".profile", the kind is "", so all such names share
  // one remembered folder. For example, "Notes.MD" gives "md" and "Backup.json" gives
  // "backup.json".
  if (dot == std::string::npos || dot == 0) return "";
  const std::string extension = name.substr(dot + 1);
  return extension == "json" ? name : extension;
}

std::filesystem::path SaveFolders::folder_for(std::string_view suggested_name,
                                              const std::filesystem::path& fallback) const {
  if (auto it = last_.find(kind_of(suggested_name)); it != last_.end()) {
    std::error_code error;
    // The error_code overload makes a failed check count as "not a directory" rather than throw.
    if (std::filesystem::is_directory(it->second, error)) return it->second;
  }
  return fallback;
}

void SaveFolders::saved(std::string_view suggested_name, const std::filesystem::path& file) {
  if (file.has_parent_path()) last_[kind_of(suggested_name)] = file.parent_path();
}

}  // namespace shell
