/*
 * Builds the start-up state the page needs: the library location, the saved draft and the
 * preferences. load_state resolves the configured folder, or creates the default one. It then
 * reads the draft through its pointer file and backups, and uses the default folder's draft and
 * preferences when the configured folder has none. load_state_answer serialises that state as the
 * JSON answer.
 */
#include "storage/startup.h"

#include <vector>

namespace storage {
namespace {

std::optional<Json> read_json_file(const fs::path& file) {
  const TextRead read = read_text(file);
  // Missing and unreadable files alike count as having no value.
  if (read.outcome != TextRead::Outcome::Ok) return std::nullopt;
  return parse_json(read.text);
}

}  // namespace

std::optional<std::string> draft_name_in(std::string_view pointer_text) {
  const std::string_view name = trim_white_space(pointer_text);
  // No folder part, and no NUL that would cut the name short.
  if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) return std::nullopt;
  // draft_stem depends on this check, since it cuts the last five bytes without looking at them.
  if (name.size() < 5 || !name.ends_with(".json")) return std::nullopt;
  return std::string(name);
}

std::string draft_stem(std::string_view draft_name) {
  return std::string(draft_name.substr(0, draft_name.size() - std::string_view(".json").size()));
}

std::optional<Json> read_draft_file(const fs::path& file) {
  auto value = read_json_file(file);
  if (!value || !value->is_object()) return std::nullopt;
  const auto body = value->find("body");
  if (body == value->end() || !body->is_string()) return std::nullopt;
  return value;
}

std::optional<Draft> load_draft(const fs::path& folder) {
  std::string name = kLegacyDraftFile;
  // A pointer that is missing, unreadable or names an unusable file leaves the legacy draft name
  // in place.
  if (const TextRead pointer = read_text(folder / kDraftPointerFile); pointer.outcome == TextRead::Outcome::Ok)
    if (auto named = draft_name_in(pointer.text)) name = std::move(*named);
  std::vector<std::string> candidates{name};
  for (int number = 1; number <= kBackupCount; ++number) candidates.push_back(backup_name(draft_stem(name), number));
  candidates.emplace_back(kLegacyBackupFile);
  // Candidates are tried in order: the named draft, then backups 1 to kBackupCount, then the
  // legacy backup. A draft found at any candidate but the first counts as recovered.
  for (std::size_t at = 0; at < candidates.size(); ++at)
    if (auto value = read_draft_file(folder / candidates[at])) return Draft{std::move(*value), at != 0};
  return std::nullopt;
}

LoadState load_state(const AppFolders& folders) {
  const std::optional<fs::path> configured = read_library_config(folders);
  const fs::path fallback = default_library_dir(folders);
  LoadState state;
  state.needs_folder = !configured;
  // Only the default folder is created here. A configured one has already passed check_library_dir
  // inside read_library_config.
  state.location = configured ? *configured : ensure_default_library_dir(folders);
  state.draft = load_draft(state.location);
  if (!state.draft && configured) state.draft = load_draft(fallback);
  auto prefs = read_json_file(state.location / kPrefsFile);
  if (!prefs && configured) prefs = read_json_file(fallback / kPrefsFile);
  // Missing preferences are answered as JSON null.
  state.prefs = prefs ? std::move(*prefs) : Json(nullptr);
  return state;
}

std::string load_state_answer(const LoadState& state) {
  // Fixed key order; the stored values inside keep their byte-ordered keys.
  std::string answer = "{\"doc\":";
  answer += state.draft ? to_answer_json(state.draft->value) : "null";
  answer += ",\"prefs\":" + to_answer_json(state.prefs);
  answer += std::string(",\"recovered\":") + (state.draft && state.draft->recovered ? "true" : "false");
  answer += std::string(",\"needs_folder\":") + (state.needs_folder ? "true" : "false");
  answer += ",\"location\":" + to_answer_json(path_text(state.location)) + "}";
  return answer;
}

}  // namespace storage
