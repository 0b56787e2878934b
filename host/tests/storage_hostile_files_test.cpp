// Entries planted under the store's own names: pipes that would block an
// open forever, links that would lead a write outside the library, and
// entries in "articles" that are not articles. The commands must answer,
// write only inside the library, and list every readable article.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "main/library_commands.h"
#include "support/storage_fixture.h"

namespace {

using namespace storetest;

// The text every successful save answers with when its preferences were saved too.
const std::string kSaved = R"({"preferencesSaved":true,"preferencesError":null})";

// Each test gets a fresh library configured as the application's. Its articles folder is not
// created here.
class StorageHostileFiles : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    library_ = make_folder("library");
    articles_ = library_ / "articles";
    configure(library_.string());
  }
  // Each save sends an empty preferences object along with the article.
  std::string save(const Json& doc) { return answer_of([&] { return host::cmd_library_save(app(), doc, Json::object()); }); }
  std::string retry() { return answer_of([&] { return host::cmd_library_retry(app()); }); }
  // Builds the expected retry answer as exact text: the articles in the given order, then the
  // library path as a JSON string, then the caller's tail keys. Because text is compared, key
  // order matters.
  std::string listing_of(const std::vector<Json>& articles, const std::string& tail) {
    std::string text = R"({"articles":[)";
    for (std::size_t i = 0; i < articles.size(); ++i) text += (i ? "," : "") + articles[i].dump();
    return text + R"(],"location":)" + Json(library_.string()).dump() + "," + tail + "}";
  }
  fs::path library_, articles_;
};

TEST_F(StorageHostileFiles, APipeUnderAnyStoreNameNeverHoldsTheStoreUp) {
  // Each name gets a fresh library. The migration marker is present, so loading has no migration
  // to do. Three saves create the article and its backups before the named entry is replaced by a
  // FIFO. A plain open of a FIFO waits for a peer that never comes.
  for (const char* name : {"articles/a1.tmp", "articles/a1.backup.1.json", "articles/a1.backup.2.json",
                           "articles/a1.json", "prefs.tmp", "prefs.json", "doc.json", "articles/migration-v1.tmp"}) {
    fs::remove_all(library_);
    fs::create_directories(articles_);
    write_file(articles_ / "migration-v1.done", "migrated");
    for (const char* body : {"one", "two", "three"}) ASSERT_EQ(save(article("a1", body)), kSaved);
    fs::remove(library_ / name);
    ASSERT_EQ(::mkfifo((library_ / name).c_str(), 0600), 0) << name;

    // In a child that is killed when it hangs; each command answers.
    const auto answers = within_seconds(20, [&] {
      // The expected output: the fourth save succeeds, the library load lists only that body with
      // nothing recovered, and only the first character of cmd_load's answer is compared.
      std::string all = save(article("a1", "four")) + "\n";
      all += answer_of([&] { return host::cmd_library_load(app()); }) + "\n";
      return all + answer_of([&] { return host::cmd_load(app()); }).substr(0, 1);
    });
    ASSERT_TRUE(answers) << name << ": a command hung";
    EXPECT_EQ(*answers, kSaved + "\n" + R"({"articles":[)" + article("a1", "four").dump() + R"(],"recovered":[]})" +
                            "\n{")
        << name;
  }
}

TEST_F(StorageHostileFiles, ALinkUnderAStoreNameNeverLeadsAWriteOutside) {
  const fs::path outside = make_folder("outside") / "a1.json";
  const std::string outside_content = article("a1", "the writer's copy elsewhere").dump(2);
  // Four saves leave a1.json plus three backups. Then one store name is swapped for a symbolic
  // link to a file outside the library, whose contents and owner-only permissions must come
  // through the next save untouched.
  for (const char* name : {"a1.tmp", "a1.json", "a1.backup.1.json", "a1.backup.2.json"}) {
    fs::remove_all(articles_);
    for (const char* body : {"one", "two", "three", "four"}) ASSERT_EQ(save(article("a1", body)), kSaved);
    write_file(outside, outside_content);
    fs::permissions(outside, fs::perms::owner_read | fs::perms::owner_write);
    fs::remove(articles_ / name);
    fs::create_symlink(outside, articles_ / name);

    EXPECT_EQ(save(article("a1", "five")), kSaved) << name;
    EXPECT_EQ(read_file(outside), outside_content) << name;
    EXPECT_EQ(fs::status(outside).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << name;
    EXPECT_EQ(read_file(articles_ / "a1.json"), article("a1", "five").dump(2)) << name;
    // Every store name now holds a file of its own, none the outside one.
    for (const char* own : {"a1.json", "a1.backup.1.json", "a1.backup.2.json", "a1.backup.3.json"}) {
      // symlink_status does not follow links. This shows that the link itself was replaced by a
      // regular file, not written through.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(articles_ / own))) << name << ": " << own;
      EXPECT_NE(read_file(articles_ / own), outside_content) << name << ": " << own;
    }
    EXPECT_FALSE(is_present(articles_ / "a1.tmp")) << name;
  }
}

TEST_F(StorageHostileFiles, UnreadableEntriesAreLeftOutOfTheListingAndLeftAlone) {
  fs::create_directories(articles_);
  const Json a1 = article("a1"), r1 = article("r1", "from backup");
  write_file(articles_ / "a1.json", a1.dump(2));
  write_file(articles_ / "r1.json", "{broken");
  write_file(articles_ / "r1.backup.1.json", r1.dump(2));
  fs::create_directory(articles_ / "dir.json");  // a folder named like an article
  ASSERT_EQ(::mkfifo((articles_ / "fifo.json").c_str(), 0600), 0);
  write_file(articles_ / "foreign.json", R"({"name":"not an article"})");
  write_file(articles_ / "a1-copy.json", a1.dump(2));  // the writer's copy of a1
  // The damaged id has no usable backup, so it is named by its first broken file, a1.json style,
  // as "damaged.json is not JSON".
  for (const char* name : {"damaged.json", "damaged.backup.1.json", "damaged.backup.2.json", "damaged.backup.3.json"})
    write_file(articles_ / name, "{broken");
  const fs::path outside = make_folder("outside") / "l1.json";
  write_file(outside, article("l1").dump());
  fs::create_symlink(outside, articles_ / "l1.json");  // a link reads as damaged
  const auto before = snapshot(root());

  // Each named with the file and why, in the order of the ids.
  const std::string unreadable =
      R"("recovered":["r1"],"unreadable":)" +
      Json({"a1-copy.json holds the article a1", "damaged.json is not JSON",
            "dir.json could not be read: Is a directory (os error 21)", "fifo.json could not be read: not a regular file",
            "foreign.json is not an article", "l1.json is a symbolic link"})
          .dump();
  // Retry lists a1 and r1, with r1 recovered from its first backup. The unreadable entries are
  // named in id order and stay in place.
  EXPECT_EQ(retry(), listing_of({a1, r1}, unreadable));
  std::string loaded = listing_of({a1, r1}, unreadable);
  // The load answer differs from retry only in lacking the location key. This cuts the text from
  // ",\"location\"" up to ",\"recovered\"".
  loaded.erase(loaded.find(R"(,"location")"), loaded.find(R"(,"recovered")") - loaded.find(R"(,"location")"));
  // The marker is written before the snapshot, so the comparison after loading checks the load
  // alone. Removing it afterwards must give back the tree as it was before retry, which shows
  // retry changed nothing either.
  write_file(articles_ / "migration-v1.done", "migrated");
  const auto marked = snapshot(root());
  EXPECT_EQ(answer_of([&] { return host::cmd_library_load(app()); }), loaded);
  EXPECT_EQ(snapshot(root()), marked) << "unreadable entries stay exactly as they were";
  fs::remove(articles_ / "migration-v1.done");
  EXPECT_EQ(snapshot(root()), before);
}

}  // namespace
