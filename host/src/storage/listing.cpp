#include "storage/listing.h"

#include <cerrno>
#include <set>

#include "storage/location.h"

namespace storage {

std::optional<std::string> id_of_entry(std::string_view name) {
  constexpr std::string_view kJson = ".json";
  if (name.size() < kJson.size() || !name.ends_with(kJson)) return std::nullopt;
  std::string_view stem = name.substr(0, name.size() - kJson.size());
  if (const auto at = stem.find(kBackupInfix); at != std::string_view::npos) stem = stem.substr(0, at);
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
  for (const std::string& name : entry_names(articles))
    if (auto id = id_of_entry(utf8_lossy(name))) ids.insert(std::move(*id));
  // An id none of whose files reads as an article is left out and named, so
  // one damaged or foreign entry never hides the rest of the library; its
  // files stay as they are.
  Json unreadable = Json::array();
  for (const std::string& id : ids) {
    std::optional<Json> article = read_article_file(article_file(articles, id));
    if (!article) {
      for (int number = 1; number <= kBackupCount && !article; ++number)
        article = read_article_file(backup_file(articles, id, number));
      if (!article) {
        unreadable.push_back(id);
        continue;
      }
      listing["recovered"].push_back(id);
    }
    if ((*article)["id"] != id) fail("Article " + id + " has mismatched identity");
    listing["articles"].push_back(std::move(*article));
  }
  if (!unreadable.empty()) listing["unreadable"] = std::move(unreadable);
  return listing;
}

}  // namespace storage
