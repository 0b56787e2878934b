// The bodies of the library commands. Each answers compact JSON text or
// throws CommandFailure with the text the page shows. All but cmd_load run
// inside storage_lock; cmd_choose_folder takes it only for its write, which
// it runs in the store's queue once the dialog has answered.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/shell.h"

namespace host {

// quorlin_load: the LoadState (main thread, no lock).
std::string cmd_load(shell::App& app);
// quorlin_library_load: the listing, after the one-time migration of a legacy draft.
std::string cmd_library_load(shell::App& app);
// quorlin_library_retry: the listing with "location".
std::string cmd_library_retry(shell::App& app);
// quorlin_library_save: the SaveReport.
std::string cmd_library_save(shell::App& app, const nlohmann::json& doc, const nlohmann::json& prefs);
// quorlin_save_prefs: "null".
std::string cmd_save_prefs(shell::App& app, const nlohmann::json& prefs);
// quorlin_choose_folder: the chosen path as a JSON string, or "null" (a dialog
// task; waits for the store's queue to write the pointer file).
std::string cmd_choose_folder(shell::App& app);
// quorlin_clear: the ClearReport.
std::string cmd_clear(shell::App& app);

// Runs `body` holding storage_lock, the whole body counting as one step that
// changes files. A reported failure passes through; any other exception
// marks the lock failed before it propagates, and from then on every locked
// command fails with "poisoned lock: another task failed inside". (The
// commands themselves mark only their writing steps, so a fault while they
// merely read leaves the lock usable.)
std::string with_storage_lock(const std::function<std::string()>& body);

}  // namespace host
