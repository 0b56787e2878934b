#include "storage/removal.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "storage/articles.h"

namespace storage {

void remove_tracked(const fs::path& file, ClearReport& report) {
  if (sys_unlink(file) == 0) {
    report.removed.push_back(path_text(file));
    return;
  }
  if (errno == ENOENT) return;
  report.failed.push_back(path_text(file) + ": " + os_text(errno));
}

bool is_store_entry(std::string_view name) {
  if (name == "migration-v1.done" || name == "migration-v1.tmp") return true;
  const auto dot = name.find('.');
  if (dot == std::string_view::npos || !is_valid_id(name.substr(0, dot))) return false;
  const std::string_view rest = name.substr(dot);
  if (rest == ".json" || rest == ".tmp") return true;
  return rest.size() == 14 && rest.starts_with(".backup.") && rest[8] >= '0' && rest[8] <= '9' &&
         rest.substr(9) == ".json";
}

bool remove_articles_folder(const fs::path& articles, ClearReport& report) {
  const auto failure = [&](int error_number) {
    report.failed.push_back(path_text(articles) + ": " + os_text(error_number) + "; some children may have been removed");
    return false;
  };
  struct stat st;
  if (sys_lstat(articles, st) != 0) return errno == ENOENT ? true : failure(errno);
  if (S_ISLNK(st.st_mode)) {
    if (sys_unlink(articles) != 0) return errno == ENOENT ? true : failure(errno);
    report.removed.push_back(path_text(articles));
    return true;
  }
  if (!S_ISDIR(st.st_mode)) return true;  // not the store's folder: left alone

  std::vector<std::string> names;
  {
    if (articles.native().find('\0') != std::string::npos) return failure(EINVAL);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(articles.c_str()), &::closedir);
    if (!dir) return failure(errno);
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir.get());
      if (!entry) {
        if (errno != 0) return failure(errno);
        break;
      }
      if (is_store_entry(entry->d_name)) names.emplace_back(entry->d_name);
    }
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> removed;
  for (const std::string& name : names) {
    const fs::path file = articles / name;
    // Only files and links are the store's; a folder of such a name is not.
    if (sys_lstat(file, st) != 0) {
      if (errno == ENOENT) continue;
      report.removed.insert(report.removed.end(), removed.begin(), removed.end());
      return failure(errno);
    }
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
    if (sys_unlink(file) != 0 && errno != ENOENT) {
      report.removed.insert(report.removed.end(), removed.begin(), removed.end());
      return failure(errno);
    }
    removed.push_back(path_text(file));
  }
  if (sys_rmdir(articles) == 0) {
    report.removed.push_back(path_text(articles));
    return true;
  }
  const int error_number = errno;
  report.removed.insert(report.removed.end(), removed.begin(), removed.end());
  // Entries the store did not write keep the folder; that is not a failure.
  if (error_number == ENOTEMPTY || error_number == EEXIST) return true;
  return failure(error_number);
}

}  // namespace storage
