// What the page needs at start-up: the preferences, whether a library folder
// was chosen, where the library is, and a draft of the older single-draft
// store still on disk.
#pragma once

#include "storage/articles.h"
#include "storage/location.h"

namespace storage {

inline constexpr const char* kDraftPointerFile = "current-draft.txt";
inline constexpr const char* kLegacyDraftFile = "doc.json";
inline constexpr const char* kLegacyBackupFile = "doc.backup.json";

struct Draft {
  Json value;              // an object whose "body" is a string
  bool recovered = false;  // it came from a backup, not the draft file
};

struct LoadState {
  std::optional<Draft> draft;
  Json prefs;  // null when none could be read
  bool needs_folder = false;
  fs::path location;
};

// The draft file a folder's "current-draft.txt" names when it holds a bare
// file name of at least 5 bytes ending in ".json" (after trimming).
std::optional<std::string> draft_name_in(std::string_view pointer_text);

// The draft name without its final ".json".
std::string draft_stem(std::string_view draft_name);
// The draft a file holds (an object whose "body" is a string), or nullopt.
std::optional<Json> read_draft_file(const fs::path& file);

// The legacy draft of one folder, falling back through its backups. Never fails.
std::optional<Draft> load_draft(const fs::path& folder);

// A Failure only for a broken library location.
LoadState load_state(const AppFolders& folders);

// The reply of quorlin_load: doc, prefs, recovered, needs_folder, location.
std::string load_state_answer(const LoadState& state);

}  // namespace storage
