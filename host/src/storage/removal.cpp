#include "storage/removal.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>

#include "storage/articles.h"
#include "storage/safe_write.h"
#include "storage/startup.h"

namespace storage {
namespace {

// Paths compared component by component, so "/a/b/" and "/a//b" equal "/a/b".
std::vector<std::string> components(const fs::path& path) {
  std::vector<std::string> parts;
  const std::string& text = path.native();
  if (!text.empty() && text.front() == '/') parts.emplace_back("/");
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('/', at);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(at, end - at);
    if (!part.empty() && !(part == "." && !parts.empty())) parts.push_back(std::move(part));
    at = end + 1;
  }
  return parts;
}

// The id a name inside "articles" belongs to when it is an article file or
// a numbered backup ("a1.json", "a1.backup.2.json"), else "".
std::string_view article_id_of(std::string_view name) {
  const auto dot = name.find('.');
  if (dot == std::string_view::npos || !is_valid_id(name.substr(0, dot))) return {};
  const std::string_view rest = name.substr(dot);
  const bool numbered = rest.size() == kBackupInfix.size() + 6 && rest.starts_with(kBackupInfix) &&
                        rest[kBackupInfix.size()] >= '0' && rest[kBackupInfix.size()] <= '9' &&
                        rest.ends_with(".json");
  return rest == ".json" || numbered ? name.substr(0, dot) : std::string_view{};
}

// Why an entry of "articles" is not the store's own, or nullopt when it is:
// an article file or a backup holding an article of that very id, or one of
// the regular files only the store writes (an article's sibling, the marker
// and its sibling).
std::optional<std::string> not_the_stores(const fs::path& articles, std::string_view name) {
  const fs::path file = articles / std::string(name);
  if (const std::string_view id = article_id_of(name); !id.empty()) {
    const ArticleEntry entry = read_article_entry(file, id);
    if (entry.article || entry.missing) return std::nullopt;
    return "it " + entry.problem;
  }
  const bool own_name = name == kMigrationMarker || name == temp_sibling(kMigrationMarker).native() ||
                        (name.ends_with(".tmp") && is_valid_id(name.substr(0, name.size() - 4)));
  if (!own_name) return "it is not a file quorlin writes";
  if (!is_regular_entry(file)) return "it is not a regular file";
  return std::nullopt;
}

// Empties "articles" of the store's own files, then removes the folder; a
// link named "articles" is removed itself. Every other entry is left in
// place and reported, with why, as a failure and in "left": the writer's
// text may be in it, and the clear is then not complete, so the pointer file
// stays and a later clear visits the folder again. Answers false when the
// folder could not be removed.
bool remove_articles_folder(const fs::path& articles, ClearReport& report) {
  const auto failure = [&](const std::string& text) {
    report.failed.push_back(path_text(articles) + ": " + text + "; some children may have been removed");
    return false;
  };
  struct stat st;
  if (sys_lstat(articles, st) != 0) return errno == ENOENT ? true : failure(os_text(errno));
  if (S_ISLNK(st.st_mode)) {
    if (sys_unlink(articles) != 0) return errno == ENOENT ? true : failure(os_text(errno));
    report.removed.push_back(path_text(articles));
    return true;
  }
  if (!S_ISDIR(st.st_mode)) return true;  // not the store's folder: left alone

  std::vector<std::string> names;
  try {
    names = entry_names(articles);
  } catch (const Failure& e) {
    return failure(e.what());
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> removed;
  std::vector<std::pair<std::string, std::string>> left;  // path text, why
  const auto report_children = [&] {
    report.removed.insert(report.removed.end(), removed.begin(), removed.end());
    for (const auto& [path, why] : left) {
      report.failed.push_back(path + ": left in place: " + why);
      report.left.push_back(path);
    }
  };
  for (const std::string& name : names) {
    const fs::path file = articles / name;
    if (auto why = not_the_stores(articles, name)) {
      left.emplace_back(path_text(file), std::move(*why));
      continue;
    }
    if (sys_unlink(file) == 0) {
      removed.push_back(path_text(file));
    } else if (errno != ENOENT) {
      const int error_number = errno;
      report_children();
      return failure(os_text(error_number));
    }
  }
  // Emptied, the folder stands for its children in the report.
  if (left.empty() && sys_rmdir(articles) == 0) {
    report.removed.push_back(path_text(articles));
    return true;
  }
  const int error_number = errno;
  report_children();
  return left.empty() ? failure(os_text(error_number)) : false;
}

// A name outside "articles": removed whatever it holds, or only when it
// holds a legacy draft.
enum class Kind { always, draft };
using RemovalSet = std::map<std::vector<std::string>, std::pair<fs::path, Kind>>;  // component order, each path once

void add_folder_files(const fs::path& folder, ClearReport& report, RemovalSet& removal) {
  const auto add = [&](const std::string& name, Kind kind) {
    const fs::path file = folder / name;
    removal.emplace(components(file), std::pair{file, kind});
  };
  const TextRead pointer = read_text(folder / kDraftPointerFile);
  if (pointer.outcome == TextRead::Outcome::Failed)
    report.failed.push_back(path_text(folder) + ": could not read draft pointer: " + pointer.failure);
  if (pointer.outcome == TextRead::Outcome::Ok) {
    if (auto name = draft_name_in(pointer.text)) {
      add(*name, Kind::draft);
      for (int number = 1; number <= kBackupCount; ++number) add(backup_name(draft_stem(*name), number), Kind::draft);
    }
  }
  add(kLegacyDraftFile, Kind::draft);
  for (int number = 1; number <= kBackupCount; ++number) add(backup_name(draft_stem(kLegacyDraftFile), number), Kind::draft);
  add(kLegacyBackupFile, Kind::draft);
  add(kPrefsFile, Kind::always);
  add(kDraftPointerFile, Kind::always);
}

}  // namespace

void remove_tracked(const fs::path& file, ClearReport& report) {
  if (sys_unlink(file) == 0) {
    report.removed.push_back(path_text(file));
    return;
  }
  if (errno == ENOENT) return;
  report.failed.push_back(path_text(file) + ": " + os_text(errno));
}

ClearPlan plan_clear(const AppFolders& folders) {
  const std::optional<fs::path> configured = read_library_config(folders);
  const fs::path fallback = default_library_dir(folders);
  ClearPlan plan;
  plan.folders.push_back(configured ? *configured : fallback);
  if (components(plan.folders.front()) != components(fallback)) plan.folders.push_back(fallback);
  plan.pointer = folder_config_path(folders);
  return plan;
}

ClearReport run_clear(const ClearPlan& plan) {
  ClearReport report;
  RemovalSet removal;
  for (const fs::path& folder : plan.folders) {
    if (!remove_articles_folder(folder / kArticlesFolder, report)) report.articles_failed = true;
    add_folder_files(folder, report, removal);
  }
  for (const auto& [key, entry] : removal) {
    const auto& [file, kind] = entry;
    // A file that is not a draft under a draft's name is the writer's own.
    if (kind == Kind::draft && !read_draft_file(file)) continue;
    remove_tracked(file, report);
  }
  // Any failure keeps the pointer, so a later clear visits the same folder.
  if (report.failed.empty()) remove_tracked(plan.pointer, report);
  return report;
}

}  // namespace storage
