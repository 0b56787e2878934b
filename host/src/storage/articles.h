// The library folder's layout and the files of single articles: validation,
// reading, the "articles" folder, and saving with three rotating backups.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/json_nesting.h"
#include "storage/fs.h"

namespace storage {

using Json = nlohmann::json;

inline constexpr const char* kArticlesFolder = "articles";
inline constexpr const char* kPrefsFile = "prefs.json";
// In "articles": written once the legacy draft has been moved in.
inline constexpr const char* kMigrationMarker = "migration-v1.done";
inline constexpr std::string_view kMigrationMarkerContent = "migrated";
// Articles and legacy drafts keep this many numbered backups, 1 the newest.
inline constexpr int kBackupCount = 3;
inline constexpr std::string_view kBackupInfix = ".backup.";

// The stored form of JSON: keys in ascending byte order (the value type keeps
// objects sorted), two-space indent, UTF-8, no final line end. A string that
// is not UTF-8 (an unpaired surrogate cut by the page) is written with U+FFFD
// in its place rather than failing the write.
std::string to_stored_json(const Json& value);
// The compact form of an answer to the page, with the same replacement.
std::string to_answer_json(const Json& value);
// A whole text as one JSON value, or nullopt when it is not JSON or nests
// deeper than kMaxNesting arrays and objects: as deep as a page message can
// carry a value, so nothing the store opens is too deep to be saved again.
inline constexpr int kMaxNesting = common::kMaxArgumentNesting;
std::optional<Json> parse_json(std::string_view text);

// 1 to 100 bytes, each of A-Z, a-z, 0-9 or "-".
bool is_valid_id(std::string_view id);
// The article's id, or a Failure "Missing article ID" / "Invalid article".
std::string validate_article(const Json& article);
// The article in a text, or nullopt when it is not JSON or not a valid article.
std::optional<Json> article_in(std::string_view text);
// The article in the file, or nullopt for any failure (missing, unreadable,
// not UTF-8, not JSON, not a valid article). A link at the name reads as
// damaged: the store never writes one, so it is not the store's file.
std::optional<Json> read_article_file(const fs::path& file);
// One file under the name of article `id`, read for the listing and for
// clearing: the article when it holds one stored under that very id, else
// whether the name is free or why the file is not that article (a phrase to
// follow the file's name: "is not JSON", "holds the article a2").
struct ArticleEntry {
  std::optional<Json> article;
  bool missing = false;
  bool other_article = false;  // a valid article, stored under another id
  std::string problem;
};
ArticleEntry read_article_entry(const fs::path& file, std::string_view id);
void ensure_articles_dir(const fs::path& library, const fs::path& articles);
void save_article(const fs::path& library, const Json& article);

// The name of a numbered backup: stem + ".backup." + number + ".json", for
// an article (the stem is its id) and for a legacy draft alike.
std::string backup_name(std::string_view stem, int number);
// Names inside "articles".
fs::path article_file(const fs::path& articles, std::string_view id);
fs::path backup_file(const fs::path& articles, std::string_view id, int number);

}  // namespace storage
