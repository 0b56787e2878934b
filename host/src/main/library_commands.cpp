#include "main/library_commands.h"

#include <exception>
#include <future>
#include <mutex>
#include <optional>

#include "main/commands.h"
#include "main/store_queue.h"
#include "storage/articles.h"
#include "storage/library_claim.h"
#include "storage/listing.h"
#include "storage/location.h"
#include "storage/removal.h"
#include "storage/safe_write.h"
#include "storage/startup.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using storage::Json;

constexpr const char* kLegacyArticleId = "legacy-draft";

// The one process-wide lock of the library commands, with its failed mark.
struct StorageLock {
  std::mutex mutex;
  bool failed = false;   // guarded by mutex
  bool writing = false;  // a step that changes files is under way; guarded by mutex
};
StorageLock storage_lock;

// The library folder this process works in, claimed against other apps.
// Guarded by storage_lock: only locked commands claim.
storage::LibraryClaim library_claim;

// The library as the locked commands resolve it, claimed for this process.
fs::path claimed_library(const storage::AppFolders& folders) {
  fs::path library = storage::library_dir(folders);
  library_claim.claim(library);
  return library;
}

// A store failure outside the lock becomes the command's failure text.
template <class Body>
auto reported(Body&& body) {
  try {
    return body();
  } catch (const storage::Failure& e) {
    throw CommandFailure(e.what());
  }
}

// The two folders the store works from, from the shell's path resolver; its
// failure is the command's.
storage::AppFolders app_folders(const shell::App& app) {
  try {
    return {app.config_dir(), app.data_dir()};
  } catch (const std::exception& e) {
    throw CommandFailure(e.what());
  }
}

// Runs `body` holding the lock. A fault (anything but a reported failure)
// marks the lock failed only when it escaped in the middle of a writing
// step, when files may be half-changed; a fault while only reading answers
// its error and leaves the lock usable.
std::string locked(const std::function<std::string()>& body, bool writes_throughout) {
  std::unique_lock guard(storage_lock.mutex);
  if (storage_lock.failed) throw CommandFailure("poisoned lock: another task failed inside");
  storage_lock.writing = writes_throughout;
  try {
    std::string answer = body();
    storage_lock.writing = false;
    return answer;
  } catch (const CommandFailure&) {
    storage_lock.writing = false;
    throw;
  } catch (const storage::Failure& e) {
    storage_lock.writing = false;
    throw CommandFailure(e.what());
  } catch (...) {
    if (storage_lock.writing) storage_lock.failed = true;  // released by the guard as the fault unwinds
    storage_lock.writing = false;
    throw;
  }
}

// A step of a locked command that changes files. Left marked when a fault
// escapes it, so that the lock is then marked failed.
template <class Step>
void writing(Step&& step) {
  storage_lock.writing = true;
  step();
  storage_lock.writing = false;
}

// Moves a legacy draft into the library once; the marker records it. The
// legacy files stay where they are.
void migrate_legacy_draft(const fs::path& library, const fs::path& articles,
                          const std::optional<storage::Draft>& draft) {
  const fs::path marker = articles / storage::kMigrationMarker;
  if (storage::has_metadata(marker)) return;
  if (draft) {
    Json article = draft->value;
    article["id"] = kLegacyArticleId;
    if (!article.contains("title") || !article["title"].is_string()) article["title"] = "Recovered draft";
    // Never over an article of that name: the writer may have edited it.
    if (!storage::has_metadata(storage::article_file(articles, kLegacyArticleId)))
      writing([&] { storage::save_article(library, article); });
  }
  // A library that cannot take the marker (a read-only disk) still lists;
  // the migration just runs again on the next load.
  try {
    writing([&] {
      storage::replace_file(marker, storage::kMigrationMarkerContent);
      storage::sync_folder(articles);
    });
  } catch (const storage::Failure&) {
    storage_lock.writing = false;
  }
}

std::string clear_report_answer(const storage::ClearReport& report) {
  const char* status = "failed";
  if (report.failed.empty())
    status = "complete";
  else if (!report.removed.empty() || report.articles_failed)
    status = "partial";
  nlohmann::ordered_json answer;
  answer["status"] = status;
  answer["removed"] = report.removed;
  answer["failed"] = report.failed;
  // The page counts these as places where no removal was attempted.
  if (!report.left.empty()) answer["unknown"] = report.left;
  return answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::string with_storage_lock(const std::function<std::string()>& body) { return locked(body, true); }

std::string cmd_load(shell::App& app) {
  const storage::AppFolders folders = app_folders(app);
  return reported([&] { return storage::load_state_answer(storage::load_state(folders)); });
}

std::string cmd_library_load(shell::App& app) {
  return locked(
      [&] {
        const storage::AppFolders folders = app_folders(app);
        const storage::LoadState state = storage::load_state(folders);
        const fs::path library = claimed_library(folders);
        const fs::path articles = library / storage::kArticlesFolder;
        storage::ensure_articles_dir(library, articles);
        migrate_legacy_draft(library, articles, state.draft);
        return storage::to_answer_json(storage::list_library(library));
      },
      false);
}

std::string cmd_library_retry(shell::App& app) {
  return locked(
      [&] {
        const fs::path library = claimed_library(app_folders(app));
        Json listing = storage::list_library(library);
        listing["location"] = storage::path_text(library);  // keys stay in byte order
        return storage::to_answer_json(listing);
      },
      false);
}

std::string cmd_library_save(shell::App& app, const nlohmann::json& doc, const nlohmann::json& prefs) {
  return locked(
      [&] {
        const fs::path library = claimed_library(app_folders(app));
        writing([&] { storage::save_article(library, doc); });
        // The article is stored: a preferences failure goes into the report.
        std::string error = "null";
        try {
          const std::string text = storage::to_stored_json(prefs);
          writing([&] { storage::replace_file(library / storage::kPrefsFile, text); });
        } catch (const storage::Failure& e) {
          storage_lock.writing = false;
          error = storage::to_answer_json(std::string(e.what()));
        }
        return std::string("{\"preferencesSaved\":") + (error == "null" ? "true" : "false") +
               ",\"preferencesError\":" + error + "}";
      },
      false);
}

std::string cmd_save_prefs(shell::App& app, const nlohmann::json& prefs) {
  return locked(
      [&] {
        const fs::path library = claimed_library(app_folders(app));
        const std::string text = storage::to_stored_json(prefs);
        writing([&] { storage::replace_file(library / storage::kPrefsFile, text); });
        return std::string("null");
      },
      false);
}

std::string cmd_choose_folder(shell::App& app) {
  const auto picked = app.dialogs().pick_folder("Choose quorlin autosave folder");
  if (!picked) return "null";
  // The pointer file is written like every other file of the store: as one
  // task of the store's queue, never beside another (they share the fixed
  // sibling name, and a clear may be removing the pointer). This thread is
  // the dialog's own, so its wait for the queue holds no worker.
  std::promise<std::string> answer;
  std::future<std::string> answered = answer.get_future();
  store_queue().submit(app, StoreQueue::Kind::Other, [&app, &picked, &answer] {
    try {
      answer.set_value(locked(
          [&] {
            const std::string& chosen = picked->path.native();
            // The pointer file must name the folder back exactly: its reader
            // trims white space and wants an absolute UTF-8 path.
            if (!picked->is_local || !storage::is_valid_utf8(chosen) || chosen.empty() || chosen.front() != '/' ||
                storage::begins_or_ends_with_white_space(chosen))
              throw CommandFailure("unsupported folder path");
            storage::check_library_dir(picked->path);
            const fs::path pointer = storage::folder_config_path(app_folders(app));
            writing([&] {
              storage::create_dir_all(pointer.parent_path());
              storage::replace_file(pointer, chosen);
            });
            return storage::to_answer_json(chosen);
          },
          false));
    } catch (...) {
      answer.set_exception(std::current_exception());
    }
  });
  return answered.get();
}

std::string cmd_clear(shell::App& app) {
  return locked(
      [&] {
        // Nothing is removed while the plan is made.
        const storage::ClearPlan plan = storage::plan_clear(app_folders(app));
        // The library in use is this app's; another folder visited may be another app's library.
        library_claim.claim(plan.folders.front());
        for (std::size_t at = 1; at < plan.folders.size(); ++at) library_claim.check_not_held_elsewhere(plan.folders[at]);
        storage::ClearReport report;
        writing([&] { report = storage::run_clear(plan); });
        return clear_report_answer(report);
      },
      false);
}

}  // namespace host
