// Listing a library: ids from file names, recovery from the newest usable
// backup, identity checks, and that listing never writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "storage/listing.h"
#include "support/storage_fixture.h"

namespace {

using namespace storetest;

std::string text_of(const Json& a) { return a.dump(); }

class StorageListing : public StoreTest {
 protected:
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
    try {
      return storage::list_library(library_);
    } catch (const storage::Failure& e) {
      return "!" + std::string(e.what());
    }
  }
  fs::path library_, articles_;
};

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
  EXPECT_EQ(ids, (std::vector<std::string>{"B", "a", "a-1", "a1", "article-0"}));
  EXPECT_EQ(listing["recovered"], Json::array());
}

TEST_F(StorageListing, RecoveryFromEachBackup) {
  const struct {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;  // name -> content
    std::string body;  // the body listed, or "!" + failure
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
      {"nothing usable: left out and named",
       {{"a1.json", "x"}, {"a1.backup.1.json", "x"}, {"a1.backup.2.json", "x"}, {"a1.backup.3.json", "x"}, {"a1.backup.9.json", text_of(article("a1"))}},
       ""},
      {"valid file, other id", {{"a1.json", text_of(article("a2"))}, {"a1.backup.1.json", text_of(article("a1"))}},
       "!Article a1 has mismatched identity"},
      {"backup with other id", {{"a1.json", "x"}, {"a1.backup.1.json", text_of(article("a2"))}},
       "!Article a1 has mismatched identity"},
      {"id differs in case", {{"a1.json", text_of(article("A1"))}}, "!Article a1 has mismatched identity"},
  };
  for (const auto& row : rows) {
    fs::remove_all(articles_);
    fs::create_directory(articles_);
    for (const auto& [name, content] : row.files) put(name, content);
    const auto before = snapshot(library_);
    const Json listing = list();
    if (row.body.empty()) {
      EXPECT_EQ(listing, Json::parse(R"({"articles":[],"recovered":[],"unreadable":["a1"]})")) << row.label;
    } else if (row.body.front() == '!') {
      EXPECT_EQ(listing, row.body) << row.label;
    } else {
      ASSERT_TRUE(listing.is_object()) << row.label << ": " << listing;
      ASSERT_EQ(listing["articles"].size(), 1u) << row.label;
      EXPECT_EQ(listing["articles"][0]["body"], row.body) << row.label;
      EXPECT_EQ(listing["recovered"], row.body == "file" ? Json::array() : Json::array({"a1"})) << row.label;
    }
    EXPECT_EQ(snapshot(library_), before) << row.label << ": listing must not change anything";
  }
}

TEST_F(StorageListing, APipeUnderAnArticleNameDoesNotBlock) {
  ASSERT_EQ(::mkfifo((articles_ / "a1.json").c_str(), 0644), 0);
  put_article("a1.backup.1.json", article("a1", "b1"));
  const Json listing = list();
  ASSERT_TRUE(listing.is_object()) << listing;
  EXPECT_EQ(listing["articles"][0]["body"], "b1");
  EXPECT_EQ(listing["recovered"], Json::array({"a1"}));
}

TEST_F(StorageListing, ArticleFoldersAndLibrariesThatAreNotFolders) {
  fs::remove(articles_);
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
  EXPECT_EQ(listing["articles"][0]["id"], "article-0");
  EXPECT_EQ(listing["articles"][1]["id"], "article-1");
  EXPECT_EQ(listing["articles"][2]["id"], "article-10");
  EXPECT_EQ(listing["articles"][2]["dismissedNotes"], Json::array({"n10"}));
}

}  // namespace
