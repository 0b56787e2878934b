// Listing a library: ids from file names, recovery from the newest usable
// backup, identity checks, and that listing never writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <variant>

#include "shell/bridge.h"
#include "storage/listing.h"
#include "support/storage_fixture.h"

namespace {

using namespace storetest;

// Compact text of an article, so stored files differ from the pretty-printed ones that put_article
// writes.
std::string text_of(const Json& a) { return a.dump(); }

class StorageListing : public StoreTest {
 protected:
  // Every test starts with an empty articles folder inside a fresh library.
  void SetUp() override {
    StoreTest::SetUp();
    library_ = make_folder("library");
    articles_ = library_ / "articles";
    fs::create_directory(articles_);
  }
  void put(const std::string& name, const std::string& content) { write_file(articles_ / name, content); }
  void put_article(const std::string& name, const Json& a) { put(name, a.dump(2)); }
  // The listing, or "!" + its failure.
  Json list() {
    // Failures become a JSON string "!" + message, so each test compares a single Json value.
    try {
      return storage::list_library(library_);
    } catch (const storage::Failure& e) {
      return "!" + std::string(e.what());
    }
  }
  fs::path library_, articles_;
};

// Only an article file or a numbered backup yields an id. Empty ids, underscores, extra dots, an
// unnumbered backup, other or upper-case extensions, and non-ASCII names yield none. Backup 9
// yields an id, yet RecoveryFromEachBackup shows it is never used to recover.
TEST(StorageIdOfEntry, Names) {
  const struct {
    const char* name;
    std::optional<std::string> id;
  } rows[] = {
      {"a1.json", "a1"},
      {"a1.backup.2.json", "a1"},
      {"a1.backup.9.json", "a1"},
      {"a1.backup.json", std::nullopt},
      {".json", std::nullopt},
      {"x_y.json", std::nullopt},
      {"x.y.json", std::nullopt},
      {"migration-v1.done", std::nullopt},
      {"a1.tmp", std::nullopt},
      {"a1.JSON", std::nullopt},
      {"json", std::nullopt},
      {"caf\xEF\xBF\xBD.json", std::nullopt},
      {"..json", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(storage::id_of_entry(row.name), row.id) << row.name;
}

TEST_F(StorageListing, NoArticlesFolderIsAnEmptyListingAndIsNotCreated) {
  // Without an articles folder, the listing is empty and the folder is not created.
  fs::remove(articles_);
  EXPECT_EQ(list(), Json::parse(R"({"articles":[],"recovered":[]})"));
  EXPECT_FALSE(is_present(articles_));
}

TEST_F(StorageListing, IdsInByteOrderAndIgnoredNames) {
  for (const char* id : {"a1", "a-1", "a", "B", "article-0"}) put_article(std::string(id) + ".json", article(id, id));
  put("notes.txt", "text");
  put("migration-v1.done", "migrated");
  put("a1.tmp", "{partial");
  put(".json", "{}");
  put("x_y.json", "{}");
  put("x.y.json", "{}");
  fs::create_directory(articles_ / "folder");
  const Json listing = list();
  ASSERT_TRUE(listing.is_object()) << listing;
  std::vector<std::string> ids;
  for (const auto& a : listing["articles"]) ids.push_back(a["id"]);
  // Byte order: "B" (0x42) precedes every lower-case id. "a" precedes "a-1" as its prefix. "a-1"
  // precedes "a1" because '-' is 0x2D and '1' is 0x31. "a1" precedes "article-0" because '1' sorts
  // before 'r'.
  EXPECT_EQ(ids, (std::vector<std::string>{"B", "a", "a-1", "a1", "article-0"}));
  EXPECT_EQ(listing["recovered"], Json::array());
}

TEST_F(StorageListing, RecoveryFromEachBackup) {
  const std::string deep_body = R"({"id":"a1","title":"t","body":"b","x":)";
  // The object is one level and x adds levels-1 arrays, so nested(n) is exactly n levels deep.
  const auto nested = [&](int levels) {  // an article file nesting this deep
    return deep_body + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
  };
  const struct {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;  // name -> content
    // Recovery takes the first usable of the file and backups 1 to 3, skipping backups that hold
    // another id. A file holding another id is named, and no backup stands in for it. With nothing
    // usable, the id is left out and its first problem is named.
    std::string body;  // the body listed, or "?" + the one unreadable entry
  } rows[] = {
      {"the file itself", {{"a1.json", text_of(article("a1", "file"))}, {"a1.backup.1.json", text_of(article("a1", "b1"))}}, "file"},
      {"broken file, backup 1", {{"a1.json", "{broken"}, {"a1.backup.1.json", text_of(article("a1", "b1"))}}, "b1"},
      {"empty file, backup 2", {{"a1.json", ""}, {"a1.backup.1.json", "[]"}, {"a1.backup.2.json", text_of(article("a1", "b2"))}}, "b2"},
      {"truncated file, backup 3", {{"a1.json", text_of(article("a1", "file")).substr(0, 20)}, {"a1.backup.3.json", text_of(article("a1", "b3"))}}, "b3"},
      {"only backup 2", {{"a1.backup.2.json", text_of(article("a1", "b2"))}}, "b2"},
      {"body is a number", {{"a1.json", R"({"id":"a1","title":"t","body":1})"}, {"a1.backup.1.json", text_of(article("a1", "b1"))}}, "b1"},
      {"not UTF-8", {{"a1.json", "\xff"}, {"a1.backup.1.json", text_of(article("a1", "b1"))}}, "b1"},
      {"nested without bound",
       {{"a1.json", R"({"id":"a1","title":"t","body":"b","x":)" + std::string(200000, '[') + std::string(200000, ']') + "}"},
        {"a1.backup.1.json", text_of(article("a1", "b1"))}},
       "b1"},
      {"backup with other id skipped", {{"a1.json", "x"}, {"a1.backup.1.json", text_of(article("a2"))}, {"a1.backup.2.json", text_of(article("a1", "b2"))}}, "b2"},
      // Not openable, each named with the first file there and why.
      {"nothing usable: left out and named",
       {{"a1.json", "x"}, {"a1.backup.1.json", "x"}, {"a1.backup.2.json", "x"}, {"a1.backup.3.json", "x"}, {"a1.backup.9.json", text_of(article("a1"))}},
       "?a1.json is not JSON"},
      {"only an unnumbered backup", {{"a1.backup.9.json", text_of(article("a1"))}}, "?a1.json is missing and no backup is usable"},
      {"only a broken backup", {{"a1.backup.2.json", "[1]"}}, "?a1.backup.2.json is not an article"},
      {"not UTF-8, no backup", {{"a1.json", "{\"id\":\"a1\xff"}}, "?a1.json could not be read: stream did not contain valid UTF-8"},
      {"body is a number, no backup", {{"a1.json", R"({"id":"a1","title":"t","body":1})"}}, "?a1.json is not an article"},
      // A writer's copy of another article: named, and no backup stands in for it.
      {"valid file, other id", {{"a1.json", text_of(article("a2"))}, {"a1.backup.1.json", text_of(article("a1"))}},
       "?a1.json holds the article a2"},
      {"backup with other id", {{"a1.json", "x"}, {"a1.backup.1.json", text_of(article("a2"))}}, "?a1.json is not JSON"},
      {"id differs in case", {{"a1.json", text_of(article("A1"))}}, "?a1.json holds the article A1"},
      // As deep as a save can carry it, and one level more.
      {"nested as deep as a save carries", {{"a1.json", nested(storage::kMaxNesting)}}, "b"},
      {"nested one level deeper", {{"a1.json", nested(storage::kMaxNesting + 1)}},
       "?a1.json nests more than " + std::to_string(storage::kMaxNesting) + " levels deep"},
  };
  for (const auto& row : rows) {
    // Each row starts from an empty folder, so files from earlier rows cannot serve as backups.
    fs::remove_all(articles_);
    fs::create_directory(articles_);
    for (const auto& [name, content] : row.files) put(name, content);
    const auto before = snapshot(library_);
    const Json listing = list();
    if (row.body.front() == '?') {
      EXPECT_EQ(listing, Json({{"articles", Json::array()}, {"recovered", Json::array()}, {"unreadable", {row.body.substr(1)}}}))
          << row.label;
    } else {
      ASSERT_TRUE(listing.is_object()) << row.label << ": " << listing;
      ASSERT_EQ(listing["articles"].size(), 1u) << row.label;
      EXPECT_EQ(listing["articles"][0]["body"], row.body) << row.label;
      // Only the rows whose body came from a1.json itself ("file" and "b") report no recovery.
      EXPECT_EQ(listing["recovered"], row.body == "file" || row.body == "b" ? Json::array() : Json::array({"a1"})) << row.label;
    }
    // Listing never repairs. Even when a backup served, no file is rewritten.
    EXPECT_EQ(snapshot(library_), before) << row.label << ": listing must not change anything";
  }
}

// An article file larger than any article the page stores is measured, not
// read: listed under "tooLong" with its size, its usable backups left unused
// (a repair would write over it), the other articles listed, nothing changed.
TEST_F(StorageListing, AnOversizedArticleFileIsMeasuredNotRead) {
  const std::uintmax_t limit = storage::kLargestArticleFile;
  put_article("b.json", article("b", "b"));
  put("big.json", "");
  // One byte over the bound makes big.json too long. Its valid backup is still not listed, because
  // writing a repair would replace the oversized file.
  fs::resize_file(articles_ / "big.json", limit + 1);  // zeros: reading it would call it not JSON
  put_article("big.backup.1.json", article("big", "older"));
  // At the bound exactly, an article file is read as ever.
  std::string edge = R"({"body":"x","id":"edge","title":"t"})";
  // Spaces are inserted before the closing brace until the text is exactly limit bytes long, which
  // is still valid JSON for the same article.
  edge.insert(edge.size() - 1, std::string(limit - edge.size(), ' '));
  put("edge.json", edge);
  const auto before = snapshot(library_);
  const Json listing = list();
  ASSERT_TRUE(listing.is_object()) << listing;
  std::vector<std::string> ids;
  for (const auto& a : listing["articles"]) ids.push_back(a["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"b", "edge"}));
  EXPECT_EQ(listing["tooLong"], Json::parse(R"([{"id":"big","size":)" + std::to_string(limit + 1) + "}]"));
  EXPECT_EQ(listing["recovered"], Json::array());
  EXPECT_FALSE(listing.contains("unreadable")) << listing;
  EXPECT_EQ(snapshot(library_), before);
}

// A writer's copy of an article, next to it and others: the others list, the
// copy is named and stays.
TEST_F(StorageListing, ACopiedArticleFileHidesNothing) {
  for (const char* id : {"a", "b"}) put_article(std::string(id) + ".json", article(id, id));
  put_article("a-copy.json", article("a", "a"));
  const auto before = snapshot(library_);
  const Json listing = list();
  ASSERT_TRUE(listing.is_object()) << listing;
  std::vector<std::string> ids;
  for (const auto& a : listing["articles"]) ids.push_back(a["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(listing["unreadable"], Json({"a-copy.json holds the article a"}));
  EXPECT_EQ(snapshot(library_), before);
}

// What the store opens, the page can save back: the save message built
// around the deepest article that lists passes the bridge, and one level
// deeper neither lists nor would pass.
TEST_F(StorageListing, TheDeepestArticleThatListsCanBeSavedThroughTheBridge) {
  // The bridge call a page would send to save doc, signed with the key "k".
  const auto save_message = [](const Json& doc) {
    return Json({{"key", "k"}, {"cmd", "quorlin_library_save"}, {"args", {{"doc", doc}, {"prefs", Json::object()}}}}).dump();
  };
  Json inner = Json::array();
  // Starting from one empty array and wrapping it kMaxNesting-2 times gives kMaxNesting-1 levels.
  // Under x in the article object, that is kMaxNesting in all. The bridge accepts it even though
  // the message adds its own levels above the article.
  for (int level = 2; level < storage::kMaxNesting; ++level) inner = Json::array({std::move(inner)});
  Json a = article("a1");
  a["x"] = inner;
  put("a1.json", storage::to_stored_json(a));
  Json listing = list();
  ASSERT_EQ(listing["articles"].size(), 1u) << listing.dump().substr(0, 200);
  EXPECT_TRUE(std::holds_alternative<shell::ParsedCall>(shell::parse_page_message(save_message(listing["articles"][0]), "k")));

  // One more wrap makes kMaxNesting+1 levels: not listed, and the bridge refuses the message.
  a["x"] = Json::array({std::move(inner)});
  put("a1.json", storage::to_stored_json(a));
  listing = list();
  EXPECT_EQ(listing["articles"], Json::array());
  const auto refused = shell::parse_page_message(save_message(a), "k");
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  EXPECT_EQ(std::get<std::string>(refused), "invalid page call: the message is nested too deeply");
}

TEST_F(StorageListing, APipeUnderAnArticleNameDoesNotBlock) {
  // A FIFO under the article's own name is passed over without blocking. Backup 1 serves, and the
  // id is reported as recovered.
  ASSERT_EQ(::mkfifo((articles_ / "a1.json").c_str(), 0644), 0);
  put_article("a1.backup.1.json", article("a1", "b1"));
  const Json listing = list();
  ASSERT_TRUE(listing.is_object()) << listing;
  EXPECT_EQ(listing["articles"][0]["body"], "b1");
  EXPECT_EQ(listing["recovered"], Json::array({"a1"}));
}

TEST_F(StorageListing, ArticleFoldersAndLibrariesThatAreNotFolders) {
  fs::remove(articles_);
  // An articles entry that is a file gives ENOTDIR. A missing library and a library that is a
  // plain file each give their own message.
  write_file(articles_, "a file");
  EXPECT_EQ(list(), "!Not a directory (os error 20)");
  fs::remove(articles_);
  fs::remove(library_);
  EXPECT_EQ(list(), "!Configured library is unavailable: No such file or directory (os error 2)");
  write_file(library_, "x");
  EXPECT_EQ(list(), "!Configured library is not a directory");
}

TEST_F(StorageListing, UnlistableArticlesFolderAsAnUnprivilegedUser) {
  put_article("a1.json", article("a1"));
  open_up(root());
  // Execute-only permissions let the folder be entered but not read. Root bypasses permission
  // checks, so the listing runs as an unprivileged user to see EACCES.
  fs::permissions(articles_, fs::perms::owner_exec | fs::perms::others_exec);
  const std::string answer = as_unprivileged([&] { return list().dump(); });
  EXPECT_EQ(answer, Json("!Permission denied (os error 13)").dump());
}

TEST_F(StorageListing, AThousandArticlesWithExtraKeysComeBackWhole) {
  for (int i = 0; i < 1000; ++i) {
    Json a = article("article-" + std::to_string(i), "Body " + std::to_string(i));
    a["dismissedNotes"] = Json::array({"n" + std::to_string(i)});
    put_article("article-" + std::to_string(i) + ".json", a);
  }
  const Json listing = list();
  ASSERT_EQ(listing["articles"].size(), 1000u);
  // In byte order, "article-10" sorts before "article-2", so index 2 holds article 10, along with
  // its extra key kept intact.
  EXPECT_EQ(listing["articles"][0]["id"], "article-0");
  EXPECT_EQ(listing["articles"][1]["id"], "article-1");
  EXPECT_EQ(listing["articles"][2]["id"], "article-10");
  EXPECT_EQ(listing["articles"][2]["dismissedNotes"], Json::array({"n10"}));
}

}  // namespace
