// Article files: validation, the stored JSON form, the articles folder and
// saving with three rotating backups.
#include <gtest/gtest.h>

#include "storage/articles.h"
#include "storage/listing.h"
#include "support/storage_fixture.h"

namespace {

using namespace storetest;

// Gives each test a library folder under the fixture's root; articles_ is only a path until a save
// creates it.
class StorageArticles : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    library_ = make_folder("library");
    articles_ = library_ / "articles";
  }
  void save(const Json& a) { storage::save_article(library_, a); }
  // Parses the stored file and takes its body, so it throws if the file is missing or not JSON.
  std::string body_of(const fs::path& file) { return Json::parse(read_file(file))["body"]; }
  fs::path library_, articles_;
};

// The rows accept ids of ASCII letters, digits and hyphens up to 100 bytes, and refuse empty,
// longer, punctuated, blank, NUL and non-ASCII ids. A missing or non-string id, or a value that is
// not an object, gives Missing article ID; other flaws give Invalid article. The last row shows
// the id is judged before the body.
TEST(StorageValidateArticle, Cases) {
  const std::string hundred(100, 'a');
  const struct {
    const char* label;
    Json value;
    std::string expected;  // the id, or "!" + message
  } rows[] = {
      {"valid", article("a-Z-9"), "a-Z-9"},
      {"id of 100 bytes", article(hundred), hundred},
      {"id of 101 bytes", article(hundred + "a"), "!Invalid article"},
      {"empty id", article(""), "!Invalid article"},
      {"underscore", article("a_b"), "!Invalid article"},
      {"dot", article("a.b"), "!Invalid article"},
      {"dot dot", article(".."), "!Invalid article"},
      {"slash", article("a/b"), "!Invalid article"},
      {"backslash", article("a\\b"), "!Invalid article"},
      {"NUL", article(std::string("a\0b", 3)), "!Invalid article"},
      {"percent-encoded", article("%2e%2e%2f"), "!Invalid article"},
      {"blank", article("a b"), "!Invalid article"},
      {"non-ASCII letter", article("caf\xC3\xA9"), "!Invalid article"},
      {"numeric id", Json{{"id", 5}, {"title", "t"}, {"body", "b"}}, "!Missing article ID"},
      {"no id", Json{{"title", "t"}, {"body", "b"}}, "!Missing article ID"},
      {"not an object", Json::array({"a1"}), "!Missing article ID"},
      {"null", Json(nullptr), "!Missing article ID"},
      {"numeric title", Json{{"id", "a1"}, {"title", 3}, {"body", "b"}}, "!Invalid article"},
      {"no title", Json{{"id", "a1"}, {"body", "b"}}, "!Invalid article"},
      {"numeric body", Json{{"id", "a1"}, {"title", "t"}, {"body", 1}}, "!Invalid article"},
      {"no body", Json{{"id", "a1"}, {"title", "t"}}, "!Invalid article"},
      {"bad id wins over a bad body", Json{{"id", "a.1"}, {"title", "t"}}, "!Invalid article"},
  };
  for (const auto& row : rows) {
    std::string id;
    // On failure, id keeps its empty default and the failure text is compared instead.
    const std::string failure = failure_of([&] { id = storage::validate_article(row.value); });
    if (row.expected.front() == '!')
      EXPECT_EQ(failure, row.expected.substr(1)) << row.label;
    else
      EXPECT_EQ(id, row.expected) << row.label << failure;
  }
}

TEST(StorageStoredJson, FormOfWrittenFiles) {
  // Keys arrive unsorted and include nested, empty and non-ASCII ones.
  const Json value = Json::parse(R"({"title":"T","id":"a1","body":"x\ny \"q\" é 😀","z":{},"e":[],
    "n":[1,2.5,-3,1e2,18446744073709551615],"nested":{"b":true,"a":null},"\u00e9":1,"Z":0})");
  // Stored form: two-space indent, keys sorted by byte so Z comes before lowercase and the
  // non-ASCII key comes last, and empty containers on one line. Non-ASCII text is written raw
  // rather than escaped, 1e2 becomes 100.0, the largest 64-bit unsigned value stays exact, and
  // there is no trailing newline.
  EXPECT_EQ(storage::to_stored_json(value),
            "{\n"
            "  \"Z\": 0,\n"
            "  \"body\": \"x\\ny \\\"q\\\" \xC3\xA9 \xF0\x9F\x98\x80\",\n"
            "  \"e\": [],\n"
            "  \"id\": \"a1\",\n"
            "  \"n\": [\n"
            "    1,\n"
            "    2.5,\n"
            "    -3,\n"
            "    100.0,\n"
            "    18446744073709551615\n"
            "  ],\n"
            "  \"nested\": {\n"
            "    \"a\": null,\n"
            "    \"b\": true\n"
            "  },\n"
            "  \"title\": \"T\",\n"
            "  \"z\": {},\n"
            "  \"\xC3\xA9\": 1\n"
            "}");
  // The answer form sorts keys the same way but has no whitespace.
  EXPECT_EQ(storage::to_answer_json(Json::parse(R"({"b":1,"a":[]})")), R"({"a":[],"b":1})");
}

TEST(StorageStoredJson, DuplicateKeysKeepTheLastValue) {
  // Truncated or empty input gives nullopt rather than an exception.
  EXPECT_EQ(storage::parse_json(R"({"id":"a","id":"b"})"), Json({{"id", "b"}}));
  EXPECT_EQ(storage::parse_json("{\"a\":"), std::nullopt);
  EXPECT_EQ(storage::parse_json(""), std::nullopt);
}

TEST(StorageStoredJson, NestingLimit) {
  // kMaxNesting + 1 nested arrays is refused, while exactly kMaxNesting parses, so the limit
  // counts containers inclusively.
  const std::string deep = std::string(storage::kMaxNesting + 1, '[') + std::string(storage::kMaxNesting + 1, ']');
  EXPECT_EQ(storage::parse_json(deep), std::nullopt);
  const std::string fits = std::string(storage::kMaxNesting, '[') + std::string(storage::kMaxNesting, ']');
  EXPECT_TRUE(storage::parse_json(fits));
}

TEST_F(StorageArticles, FirstSaveCreatesTheFolderAndTheFileWithoutBackups) {
  save(article("a1", "first"));
  // Keys come out in sorted order with two-space indent and no trailing newline.
  EXPECT_EQ(read_file(articles_ / "a1.json"),
            "{\n  \"body\": \"first\",\n  \"id\": \"a1\",\n  \"modeId\": \"clear\",\n  \"title\": \"Title\"\n}");
  EXPECT_EQ(snapshot(articles_).size(), 1u) << "only the article file, no backup and no sibling";
}

// Each save shifts the current file to backup 1, backup 1 to 2 and 2 to 3, dropping the oldest.
// After 5 saves the file holds v5 and the backups hold v4, v3 and v2, so v1 is gone.
TEST_F(StorageArticles, BackupsRotateThroughFourAndMoreSaves) {
  const struct {
    int saves;
    std::vector<std::string> expected;  // file, backup 1, 2, 3 ("" absent)
  } rows[] = {
      {1, {"v1", "", "", ""}},
      {2, {"v2", "v1", "", ""}},
      {3, {"v3", "v2", "v1", ""}},
      {4, {"v4", "v3", "v2", "v1"}},
      {5, {"v5", "v4", "v3", "v2"}},
      {7, {"v7", "v6", "v5", "v4"}},
  };
  for (const auto& row : rows) {
    // Each row starts with no articles folder, so files from the previous row don't carry over.
    fs::remove_all(articles_);
    for (int i = 1; i <= row.saves; ++i) save(article("a1", "v" + std::to_string(i)));
    const fs::path files[] = {articles_ / "a1.json", articles_ / "a1.backup.1.json", articles_ / "a1.backup.2.json",
                              articles_ / "a1.backup.3.json"};
    for (int k = 0; k < 4; ++k) {
      if (row.expected[k].empty())
        EXPECT_FALSE(is_present(files[k])) << row.saves << " saves, " << files[k];
      else
        EXPECT_EQ(body_of(files[k]), row.expected[k]) << row.saves << " saves, " << files[k];
    }
    std::size_t expected_entries = 0;
    // Counts only the expected files, so a leftover temporary file or a fourth backup fails the
    // snapshot check.
    for (const auto& e : row.expected) expected_entries += !e.empty();
    EXPECT_EQ(snapshot(articles_).size(), expected_entries) << "no other files after " << row.saves << " saves";
  }
}

TEST_F(StorageArticles, BrokenCurrentFileNeverEntersTheBackups) {
  save(article("a1", "v1"));
  save(article("a1", "v2"));
  const struct {
    const char* label;
    std::string content;
  } broken[] = {
      {"broken JSON", "{\"id\": \"a1\", \"bo"},
      {"empty file", ""},
      {"not UTF-8", "\xff\xfe"},
      {"body is a number", R"({"id":"a1","title":"t","body":3})"},
      {"valid JSON, other id", R"({"id":"a2","title":"t","body":"x"})"},
  };
  for (const auto& row : broken) {
    save(article("a1", "v2"));  // a good current file and backups v? before each case
    const auto backups_before = std::vector<std::string>{read_file(articles_ / "a1.backup.1.json"),
                                                         is_present(articles_ / "a1.backup.2.json")
                                                             ? read_file(articles_ / "a1.backup.2.json")
                                                             : ""};
    // Replaces the good current file with damaged content just before the next save.
    write_file(articles_ / "a1.json", row.content);
    // The save still writes the new body. A current file that cannot be read back as an article is
    // not rotated, so backup 1 keeps its earlier content.
    save(article("a1", "new"));
    EXPECT_EQ(body_of(articles_ / "a1.json"), "new") << row.label;
    if (std::string(row.label) == "valid JSON, other id") {
      // A valid article under another id is still an article: it rotates.
      EXPECT_EQ(read_file(articles_ / "a1.backup.1.json"), row.content) << row.label;
      continue;
    }
    EXPECT_EQ(read_file(articles_ / "a1.backup.1.json"), backups_before[0]) << row.label;
  }
}

TEST_F(StorageArticles, FoldersThatAreNotWhatTheyShouldBe) {
  // A plain file sits where the library folder should be.
  const fs::path file_library = root() / "file-library";
  write_file(file_library, "x");
  EXPECT_EQ(failure_of([&] { storage::save_article(file_library, article("a1")); }),
            "Library location is not a directory");
  // A missing library is reported with the OS error text and code, and it is not created.
  EXPECT_EQ(failure_of([&] { storage::save_article(root() / "missing", article("a1")); }),
            "No such file or directory (os error 2)");
  EXPECT_FALSE(is_present(root() / "missing"));

  // A file named articles blocks folder creation and is left unchanged.
  write_file(articles_, "a file called articles");
  EXPECT_EQ(failure_of([&] { save(article("a1")); }), "File exists (os error 17)");
  EXPECT_EQ(read_file(articles_), "a file called articles");

  fs::remove(articles_);
  fs::create_directory(root() / "elsewhere");
  // The articles path is a symbolic link to a folder, and saving follows it.
  fs::create_directory_symlink(root() / "elsewhere", articles_);
  save(article("a1"));
  EXPECT_TRUE(is_present(root() / "elsewhere" / "a1.json")) << "a link to a folder is a folder";
}

TEST_F(StorageArticles, InvalidArticlesTouchNothing) {
  // Each value fails validation: no id, a traversal id, a backslash and a 101-byte id.
  for (const Json& bad : {Json{{"title", "t"}, {"body", "b"}}, article("../escape"), article("a\\b"),
                          article(std::string(101, 'x'))}) {
    EXPECT_NE(failure_of([&] { save(bad); }), "");
  }
  // Nothing new appears under the root beyond the fixture's home and library folders.
  EXPECT_EQ(snapshot(root()), (std::map<std::string, std::string>{{"home", "<dir>"}, {"library", "<dir>"}}));
}

TEST_F(StorageArticles, AnArticleTooDeepToReadBackIsRefused) {
  Json deep = Json::array();
  // The loop wraps kMaxNesting - 1 times, giving kMaxNesting array levels. The article object adds
  // one more, which is kMaxNesting + 1, past what parse_json reads back.
  for (int i = 1; i < storage::kMaxNesting; ++i) deep = Json::array({std::move(deep)});  // inside the article: one level too many
  Json a = article("a1");
  a["extra"] = std::move(deep);
  EXPECT_EQ(failure_of([&] { save(a); }), "Invalid article");
  // The refusal comes before the articles folder is made.
  EXPECT_FALSE(is_present(articles_));
  // Element 0 drops one level, leaving exactly kMaxNesting levels with the object.
  a["extra"] = a["extra"][0];  // one level less: stored and read back
  save(a);
  EXPECT_TRUE(storage::read_article_file(articles_ / "a1.json"));
}

TEST_F(StorageArticles, ExtraKeysAreKeptAndKeysComeOutInByteOrder) {
  // Keys that validation doesn't check are kept as they are.
  Json a = Json::parse(R"({"title":"T","id":"a1","body":"b","dismissedNotes":["k1"],"trashedAt":null,"x":{"y":1}})");
  save(a);
  EXPECT_EQ(read_file(articles_ / "a1.json"),
            "{\n  \"body\": \"b\",\n  \"dismissedNotes\": [\n    \"k1\"\n  ],\n  \"id\": \"a1\",\n"
            "  \"title\": \"T\",\n  \"trashedAt\": null,\n  \"x\": {\n    \"y\": 1\n  }\n}");
}

TEST_F(StorageArticles, UnpairedSurrogateIsStoredAsReplacementCharacter) {
  // The bytes a lone high surrogate takes when a title is cut in the middle
  // of a pair: not UTF-8.
  const std::string lone = "\xED\xA0\xBD";
  save(article("a1", "body " + lone, "Title " + lone));
  const Json stored = Json::parse(read_file(articles_ / "a1.json"));
  // The invalid bytes become the replacement character in both fields, so the file parses and
  // reads back.
  EXPECT_EQ(stored["body"], "body \xEF\xBF\xBD");
  EXPECT_EQ(stored["title"], "Title \xEF\xBF\xBD");
  EXPECT_TRUE(storage::read_article_file(articles_ / "a1.json"));
}

TEST_F(StorageArticles, HugeArticleSavesAndReadsBackAndListsByItsSize) {
  std::string body;
  while (body.size() < 10 * 1024 * 1024) body += "A sentence of a long article, with \"quotes\" and \xC3\xA9.\n";
  save(article("big", body));
  save(article("big", body + "more"));
  const auto read = storage::read_article_file(articles_ / "big.json");
  ASSERT_TRUE(read);
  EXPECT_EQ((*read)["body"], body + "more");
  EXPECT_EQ(body_of(articles_ / "big.backup.1.json"), body);
  // Larger than an article the page takes: the listing names it by its size
  // instead of reading it.
  const Json listing = storage::list_library(library_);
  // The oversized article is left out of articles and appears in tooLong with its id and file
  // size.
  EXPECT_EQ(listing["articles"], Json::array());
  EXPECT_EQ(listing["tooLong"], Json::array({{{"id", "big"}, {"size", fs::file_size(articles_ / "big.json")}}}));
}

TEST_F(StorageArticles, ReadArticleFileIsSilentOnEveryFailure) {
  // A folder is given a name like an article file.
  fs::create_directories(articles_ / "dir.json");
  write_file(articles_ / "a.json", R"({"id":"a","title":"t","body":"b"})");
  write_file(articles_ / "arr.json", R"(["id"])");
  EXPECT_TRUE(storage::read_article_file(articles_ / "a.json"));
  // read_article_file returns an empty optional for a folder, a missing file or JSON that is not
  // an object, rather than throwing.
  EXPECT_FALSE(storage::read_article_file(articles_ / "dir.json"));
  EXPECT_FALSE(storage::read_article_file(articles_ / "missing.json"));
  EXPECT_FALSE(storage::read_article_file(articles_ / "arr.json"));
}

TEST_F(StorageArticles, BackupsCarryTheContentAndPermissionBitsOfWhatTheyCopy) {
  save(article("a1", "v1"));
  // Narrows the file to owner read and write, so the backup can be checked for the same bits.
  fs::permissions(articles_ / "a1.json", fs::perms::owner_read | fs::perms::owner_write);
  const std::string v1 = read_file(articles_ / "a1.json");
  save(article("a1", "v2"));
  EXPECT_EQ(read_file(articles_ / "a1.backup.1.json"), v1);
  EXPECT_EQ(fs::status(articles_ / "a1.backup.1.json").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // No temporary file is left next to the article after the save.
  EXPECT_FALSE(is_present(articles_ / "a1.tmp"));
}

TEST_F(StorageArticles, FailedBackupCopyLeavesTheArticleFile) {
  save(article("a1", "v1"));
  save(article("a1", "v2"));
  // A folder where backup 2 goes: the copy's rename fails.
  fs::create_directory(articles_ / "a1.backup.2.json");
  // The failure carries the OS error text. The article file and backup 1 keep v2 and v1, so the
  // new body isn't written once a backup step fails.
  EXPECT_EQ(failure_of([&] { save(article("a1", "v3")); }), "Is a directory (os error 21)");
  EXPECT_EQ(body_of(articles_ / "a1.json"), "v2");
  EXPECT_EQ(body_of(articles_ / "a1.backup.1.json"), "v1");
}

}  // namespace
