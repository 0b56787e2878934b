#include "main/library_commands.h"

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "main/commands.h"
#include "storage/fs.h"
#include "storage/articles.h"
#include "storage/listing.h"
#include "storage/location.h"
#include "storage/removal.h"
#include "storage/safe_write.h"
#include "storage/startup.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using storage::Json;

constexpr const char* kMarkerFile = "migration-v1.done";
constexpr const char* kLegacyArticleId = "legacy-draft";

// The one process-wide lock of the library commands, with its failed mark.
struct StorageLock {
  std::mutex mutex;
  bool failed = false;  // guarded by mutex
};
StorageLock storage_lock;

// A store failure outside the lock becomes the command's failure text.
template <class Body>
std::string reported(Body&& body) {
  try {
    return body();
  } catch (const storage::Failure& e) {
    throw CommandFailure(e.what());
  }
}

// Moves a legacy draft into the library once; the marker records it. The
// legacy files stay where they are.
void migrate_legacy_draft(const fs::path& library, const fs::path& articles,
                          const std::optional<storage::Draft>& draft) {
  const fs::path marker = articles / kMarkerFile;
  if (storage::has_metadata(marker)) return;
  if (draft) {
    Json article = draft->value;
    article["id"] = kLegacyArticleId;
    if (!article.contains("title") || !article["title"].is_string()) article["title"] = "Recovered draft";
    // Never over an article of that name: the writer may have edited it.
    if (!storage::has_metadata(storage::article_file(articles, kLegacyArticleId))) storage::save_article(library, article);
  }
  storage::write_durable(marker, "migrated");
}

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

void add_draft_files(const fs::path& folder, storage::ClearReport& report,
                     std::map<std::vector<std::string>, fs::path>& removal) {
  const auto add = [&](const std::string& name) {
    const fs::path file = folder / name;
    removal.emplace(components(file), file);
  };
  const storage::TextRead pointer = storage::read_text(folder / storage::kDraftPointerFile);
  if (pointer.outcome == storage::TextRead::Outcome::Failed)
    report.failed.push_back(storage::path_text(folder) + ": could not read draft pointer: " + pointer.failure);
  if (pointer.outcome == storage::TextRead::Outcome::Ok) {
    if (auto name = storage::draft_name_in(pointer.text)) {
      const std::string stem = name->substr(0, name->size() - 5);
      add(*name);
      for (int number = 1; number <= 3; ++number) add(stem + ".backup." + std::to_string(number) + ".json");
    }
  }
  for (const char* name : {"doc.json", "doc.backup.1.json", "doc.backup.2.json", "doc.backup.3.json",
                           "doc.backup.json", "prefs.json", "current-draft.txt"})
    add(name);
}

std::string clear_report_answer(const storage::ClearReport& report, bool articles_failed) {
  const char* status = "failed";
  if (report.failed.empty())
    status = "complete";
  else if (!report.removed.empty() || articles_failed)
    status = "partial";
  nlohmann::ordered_json answer;
  answer["status"] = status;
  answer["removed"] = report.removed;
  answer["failed"] = report.failed;
  return answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::string with_storage_lock(const std::function<std::string()>& body) {
  std::unique_lock guard(storage_lock.mutex);
  if (storage_lock.failed) throw CommandFailure("poisoned lock: another task failed inside");
  try {
    return body();
  } catch (const CommandFailure&) {
    throw;
  } catch (const storage::Failure& e) {
    throw CommandFailure(e.what());
  } catch (...) {
    storage_lock.failed = true;  // released by the guard as the fault unwinds
    throw;
  }
}

std::string cmd_load(shell::App& app) {
  return reported([&] { return storage::load_state_answer(storage::load_state(app)); });
}

std::string cmd_library_load(shell::App& app) {
  return with_storage_lock([&] {
    const storage::LoadState state = storage::load_state(app);
    const fs::path library = storage::library_dir(app);
    const fs::path articles = library / storage::kArticlesFolder;
    storage::ensure_articles_dir(library, articles);
    migrate_legacy_draft(library, articles, state.draft);
    return storage::to_answer_json(storage::list_library(library));
  });
}

std::string cmd_library_retry(shell::App& app) {
  return with_storage_lock([&] {
    const fs::path library = storage::library_dir(app);
    Json listing = storage::list_library(library);
    listing["location"] = storage::path_text(library);  // keys stay in byte order
    return storage::to_answer_json(listing);
  });
}

std::string cmd_library_save(shell::App& app, const nlohmann::json& doc, const nlohmann::json& prefs) {
  return with_storage_lock([&] {
    const fs::path library = storage::library_dir(app);
    storage::save_article(library, doc);
    // The article is stored: a preferences failure goes into the report.
    std::string error = "null";
    try {
      storage::write_replace(library / storage::kPrefsFile, storage::to_stored_json(prefs));
    } catch (const storage::Failure& e) {
      error = storage::to_answer_json(std::string(e.what()));
    }
    return std::string("{\"preferencesSaved\":") + (error == "null" ? "true" : "false") +
           ",\"preferencesError\":" + error + "}";
  });
}

std::string cmd_save_prefs(shell::App& app, const nlohmann::json& prefs) {
  return with_storage_lock([&] {
    const fs::path library = storage::library_dir(app);
    storage::write_replace(library / storage::kPrefsFile, storage::to_stored_json(prefs));
    return std::string("null");
  });
}

std::string cmd_choose_folder(shell::App& app) {
  const auto picked = app.dialogs().pick_folder("Choose quorlin autosave folder");
  if (!picked) return "null";
  return reported([&] {
    const std::string& chosen = picked->path.native();
    // The pointer file must name the folder back exactly: its reader trims
    // white space and wants an absolute UTF-8 path.
    if (!picked->is_local || !storage::is_valid_utf8(chosen) || chosen.empty() || chosen.front() != '/' ||
        storage::begins_or_ends_with_white_space(chosen))
      throw CommandFailure("unsupported folder path");
    storage::check_library_dir(picked->path);
    const fs::path pointer = storage::folder_config_path(app);
    storage::create_dir_all(pointer.parent_path());
    storage::write_replace(pointer, chosen);
    return storage::to_answer_json(chosen);
  });
}

std::string cmd_clear(shell::App& app) {
  return with_storage_lock([&] {
    const std::optional<fs::path> configured = storage::read_library_config(app);
    const fs::path fallback = storage::default_library_dir(app);
    std::vector<fs::path> folders{configured ? *configured : fallback};
    if (components(folders.front()) != components(fallback)) folders.push_back(fallback);
    const fs::path pointer = storage::folder_config_path(app);
    // Nothing has been removed up to here.

    storage::ClearReport report;
    bool articles_failed = false;
    std::map<std::vector<std::string>, fs::path> removal;  // component order, each path once
    for (const fs::path& folder : folders) {
      if (!storage::remove_articles_folder(folder / storage::kArticlesFolder, report)) articles_failed = true;
      add_draft_files(folder, report, removal);
    }
    for (const auto& [key, file] : removal) storage::remove_tracked(file, report);
    // Any failure keeps the pointer, so a later clear visits the same folder.
    if (report.failed.empty()) storage::remove_tracked(pointer, report);
    return clear_report_answer(report, articles_failed);
  });
}

}  // namespace host
