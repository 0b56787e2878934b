#include "storage/articles.h"

#include <cerrno>

#include "common/json_nesting.h"
#include "storage/safe_write.h"

namespace storage {
namespace {

bool has_ill_formed_text(const Json& value) {
  if (value.is_string()) return !is_valid_utf8(value.get_ref<const std::string&>());
  if (value.is_structured())
    for (const auto& item : value)
      if (has_ill_formed_text(item)) return true;
  return false;
}

// An unpaired surrogate reaches us in its three-byte form (ED A0..BF xx);
// each becomes one U+FFFD, as the page's own text would show it. Any other
// ill-formed bytes get the usual replacement.
void make_well_formed(Json& value) {
  if (value.is_structured()) {
    for (auto& item : value) make_well_formed(item);
    return;
  }
  if (!value.is_string()) return;
  std::string& text = value.get_ref<std::string&>();
  if (is_valid_utf8(text)) return;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    if (byte(i) == 0xED && i + 2 < text.size() && byte(i + 1) >= 0xA0 && byte(i + 1) <= 0xBF &&
        (byte(i + 2) & 0xC0) == 0x80) {
      out += "\xEF\xBF\xBD";
      i += 2;
    } else {
      out += text[i];
    }
  }
  text = utf8_lossy(out);
}

}  // namespace

std::string to_stored_json(const Json& value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::string to_answer_json(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::optional<Json> parse_json(std::string_view text) {
  // Reading, writing and freeing a value recurse once per level: a file
  // nested without bound would exhaust the stack of the thread reading it.
  if (common::json_nests_deeper_than(text, kMaxNesting)) return std::nullopt;
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

bool is_valid_id(std::string_view id) {
  if (id.empty() || id.size() > 100) return false;
  for (const char c : id)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

std::string validate_article(const Json& article) {
  if (!article.is_object()) fail("Missing article ID");
  const auto id = article.find("id");
  if (id == article.end() || !id->is_string()) fail("Missing article ID");
  const std::string& text = id->get_ref<const std::string&>();
  if (!is_valid_id(text)) fail("Invalid article");
  const auto body = article.find("body");
  if (body == article.end() || !body->is_string()) fail("Invalid article");
  const auto title = article.find("title");
  if (title == article.end() || !title->is_string()) fail("Invalid article");
  return text;
}

std::optional<Json> read_article_file(const fs::path& file) {
  const TextRead read = read_text(file, Links::refuse);
  if (read.outcome != TextRead::Outcome::Ok) return std::nullopt;
  return article_in(read.text);
}

std::optional<Json> article_in(std::string_view text) {
  auto value = parse_json(text);
  if (!value) return std::nullopt;
  try {
    validate_article(*value);
  } catch (const Failure&) {
    return std::nullopt;
  }
  return value;
}

ArticleEntry read_article_entry(const fs::path& file, std::string_view id) {
  ArticleEntry entry;
  const TextRead read = read_text(file, Links::refuse);
  if (read.outcome == TextRead::Outcome::NotFound) {
    entry.missing = true;
    return entry;
  }
  if (read.outcome != TextRead::Outcome::Ok) {
    struct stat st;
    const bool link = sys_lstat(file, st) == 0 && S_ISLNK(st.st_mode);
    entry.problem = link ? "is a symbolic link" : "could not be read: " + read.failure;
    return entry;
  }
  if (common::json_nests_deeper_than(read.text, kMaxNesting)) {
    entry.problem = "nests more than " + std::to_string(kMaxNesting) + " levels deep";
    return entry;
  }
  Json value = Json::parse(read.text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) {
    entry.problem = "is not JSON";
    return entry;
  }
  std::string stored_id;
  try {
    stored_id = validate_article(value);
  } catch (const Failure&) {
    entry.problem = "is not an article";
    return entry;
  }
  if (stored_id != id) {
    entry.other_article = true;
    entry.problem = "holds the article " + stored_id;
    return entry;
  }
  entry.article = std::move(value);
  return entry;
}

void ensure_articles_dir(const fs::path& library, const fs::path& articles) {
  struct stat st;
  if (sys_stat(library, st) != 0) fail_os(errno);
  if (!S_ISDIR(st.st_mode)) fail("Library location is not a directory");
  if (sys_mkdir(articles) == 0) return;
  const int error_number = errno;
  if (error_number == EEXIST && sys_stat(articles, st) == 0 && S_ISDIR(st.st_mode)) return;
  fail_os(error_number);
}

fs::path article_file(const fs::path& articles, std::string_view id) {
  return articles / (std::string(id) + ".json");
}

std::string backup_name(std::string_view stem, int number) {
  return std::string(stem) + std::string(kBackupInfix) + std::to_string(number) + ".json";
}

fs::path backup_file(const fs::path& articles, std::string_view id, int number) {
  return articles / backup_name(id, number);
}

void save_article(const fs::path& library, const Json& article) {
  const std::string id = validate_article(article);
  std::string text;
  if (has_ill_formed_text(article)) {
    Json repaired = article;
    make_well_formed(repaired);
    text = to_stored_json(repaired);
  } else {
    text = to_stored_json(article);
  }
  // Stored, it could never be read back, and the article would not list.
  if (common::json_nests_deeper_than(text, kMaxNesting)) fail("Invalid article");
  const fs::path articles = library / kArticlesFolder;
  ensure_articles_dir(library, articles);
  const fs::path current = article_file(articles, id);
  // A damaged current file never enters the backups: they keep the last
  // good versions. When backup 1 already holds the current bytes (a retry
  // after a failed write, or a save of an unchanged article) rotating would
  // only push an older version out.
  const TextRead now = read_text(current, Links::refuse);
  if (now.outcome == TextRead::Outcome::Ok && article_in(now.text)) {
    const TextRead newest = read_text(backup_file(articles, id, 1), Links::refuse);
    if (newest.outcome != TextRead::Outcome::Ok || newest.text != now.text) {
      // Each copy goes through the article's own sibling and a rename, so a
      // crash in the middle never leaves a half-copied backup. Only regular
      // files are copied on: a link or a pipe under a backup name is not the
      // store's and is replaced, never read through.
      const fs::path via = temp_sibling(current);
      for (int number = kBackupCount - 1; number >= 1; --number)
        if (is_regular_entry(backup_file(articles, id, number)))
          copy_through(backup_file(articles, id, number), via, backup_file(articles, id, number + 1));
      copy_through(current, via, backup_file(articles, id, 1));
    }
  }
  replace_file(current, text);
  sync_folder(articles);
}

}  // namespace storage
