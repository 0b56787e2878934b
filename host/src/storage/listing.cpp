#include "storage/fs.h"
#include "storage/listing.h"

#include <dirent.h>

#include <cerrno>
#include <memory>
#include <set>

#include "storage/location.h"

namespace storage {

std::optional<std::string> id_of_entry(std::string_view name) {
  constexpr std::string_view kJson = ".json";
  if (name.size() < kJson.size() || !name.ends_with(kJson)) return std::nullopt;
  std::string_view stem = name.substr(0, name.size() - kJson.size());
  if (const auto at = stem.find(".backup."); at != std::string_view::npos) stem = stem.substr(0, at);
  if (!is_valid_id(stem)) return std::nullopt;
  return std::string(stem);
}

Json list_library(const fs::path& library) {
  check_library_dir(library);
  const fs::path articles = library / kArticlesFolder;
  Json listing = {{"articles", Json::array()}, {"recovered", Json::array()}};
  struct stat st;
  if (sys_stat(articles, st) != 0) {
    if (errno != ENOENT) fail_os(errno);
    check_library_dir(library);
    return listing;
  }
  std::set<std::string> ids;  // byte order, each id once
  {
    if (articles.native().find('\0') != std::string::npos) fail_os(EINVAL);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(articles.c_str()), &::closedir);
    if (!dir) fail_os(errno);
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir.get());
      if (!entry) {
        if (errno != 0) fail_os(errno);
        break;
      }
      if (auto id = id_of_entry(utf8_lossy(entry->d_name))) ids.insert(std::move(*id));
    }
  }
  for (const std::string& id : ids) {
    std::optional<Json> article = read_article_file(article_file(articles, id));
    if (!article) {
      for (int number = 1; number <= 3 && !article; ++number) article = read_article_file(backup_file(articles, id, number));
      if (!article) fail("Article " + id + " is unreadable and no backup worked. Original files have been preserved.");
      listing["recovered"].push_back(id);
    }
    if ((*article)["id"] != id) fail("Article " + id + " has mismatched identity");
    listing["articles"].push_back(std::move(*article));
  }
  return listing;
}

}  // namespace storage
