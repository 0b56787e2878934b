#include "storage/listing.h"

#include <cerrno>
#include <set>

#include "storage/location.h"

namespace storage {
namespace {

// The size of an article file too large to be read for the listing, else
// nullopt. Only a regular file itself is measured: a link is the reader's
// to refuse.
std::optional<std::uintmax_t> oversized(const fs::path& file) {
  struct stat st;
  if (sys_lstat(file, st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const auto size = static_cast<std::uintmax_t>(st.st_size);
  if (size <= kLargestArticleFile) return std::nullopt;
  return size;
}

}  // namespace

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
  // An id none of whose files reads as its article is left out and named
  // with the file and why, so one damaged or foreign entry (a writer's copy
  // of another article, a backup of another one) never hides the rest of the
  // library; its files stay as they are. A file that holds another article
  // is the writer's: no backup stands in for it, or the save that repairs a
  // recovered article would take its name.
  Json unreadable = Json::array();
  Json too_long = Json::array();
  for (const std::string& id : ids) {
    const std::string own_name = id + ".json";
    // Measured before it is read: reading and parsing a file that size whole
    // would hold the start-up. It is the writer's: no backup stands in for
    // it, since the save that repairs a recovered article would replace it.
    if (const auto size = oversized(articles / own_name)) {
      too_long.push_back({{"id", id}, {"size", *size}});
      continue;
    }
    ArticleEntry entry = read_article_entry(articles / own_name, id);
    std::string problem = entry.missing ? "" : own_name + " " + entry.problem;
    if (!entry.article && !entry.other_article) {
      for (int number = 1; number <= kBackupCount && !entry.article; ++number) {
        const std::string name = backup_name(id, number);
        entry = read_article_entry(articles / name, id);
        if (problem.empty() && !entry.missing) problem = name + " " + entry.problem;
      }
      if (entry.article) listing["recovered"].push_back(id);
    }
    if (!entry.article) {
      unreadable.push_back(problem.empty() ? own_name + " is missing and no backup is usable" : problem);
      continue;
    }
    listing["articles"].push_back(std::move(*entry.article));
  }
  if (!unreadable.empty()) listing["unreadable"] = std::move(unreadable);
  if (!too_long.empty()) listing["tooLong"] = std::move(too_long);
  return listing;
}

}  // namespace storage
