// The library command bodies against temporary folders: loading with the
// one-time migration, retry, saving articles and preferences, and choosing
// the folder through the file-dialog service.
#include <gtest/gtest.h>

#include "main/commands.h"
#include "main/library_commands.h"
#include "support/storage_fixture.h"

namespace {

using namespace storetest;

// The answer's JSON text, or "!" + the failure.
shell::PickedLocation local(const fs::path& p) { return shell::PickedLocation{true, p, ""}; }

// Fixture with one helper per library command, each run through answer_of. articles() is the
// default library's articles folder, which is the library while nothing is configured.
class StorageCommands : public StoreTest {
 protected:
  std::string library_load() { return answer_of([&] { return host::cmd_library_load(app()); }); }
  std::string retry() { return answer_of([&] { return host::cmd_library_retry(app()); }); }
  std::string save(const Json& doc, const Json& prefs) {
    return answer_of([&] { return host::cmd_library_save(app(), doc, prefs); });
  }
  std::string save_prefs(const Json& prefs) { return answer_of([&] { return host::cmd_save_prefs(app(), prefs); }); }
  std::string choose() { return answer_of([&] { return host::cmd_choose_folder(app()); }); }
  fs::path articles() const { return default_library() / "articles"; }
};

// A legacy doc.json becomes the article "legacy-draft". Its own id is replaced, the title
// "Recovered draft" is added because it had none, and its other fields are kept. The marker is
// written and doc.json is left in place.
TEST_F(StorageCommands, FirstLoadMigratesTheLegacyDraftOnce) {
  fs::create_directories(default_library());
  write_file(default_library() / "doc.json", R"({"body":"old draft","id":"x","modeId":"essay"})");
  const std::string first = library_load();
  EXPECT_EQ(first,
            R"({"articles":[{"body":"old draft","id":"legacy-draft","modeId":"essay","title":"Recovered draft"}],"recovered":[]})");
  EXPECT_EQ(read_file(articles() / "migration-v1.done"), "migrated");
  EXPECT_EQ(read_file(default_library() / "doc.json"), R"({"body":"old draft","id":"x","modeId":"essay"})");

  // Deleted by hand: the migration has run and does not bring it back.
  fs::remove(articles() / "legacy-draft.json");
  // The marker stops a second migration, so the list is empty.
  EXPECT_EQ(library_load(), R"({"articles":[],"recovered":[]})");
}

// An existing legacy-draft article wins over doc.json. Load returns the edited text and still
// writes the marker.
TEST_F(StorageCommands, MigrationNeverOverwritesAnExistingLegacyArticle) {
  fs::create_directories(articles());
  write_file(default_library() / "doc.json", R"({"body":"old draft","title":"Kept title"})");
  write_file(articles() / "legacy-draft.json", article("legacy-draft", "edited since").dump());
  EXPECT_EQ(library_load(), R"({"articles":[)" + article("legacy-draft", "edited since").dump() + R"(],"recovered":[]})");
  EXPECT_EQ(read_file(articles() / "migration-v1.done"), "migrated");
}

// With no draft at all the marker is still written. A backup draft in the default folder then
// migrates into a newly configured folder, keeping its own title, and that folder gets its own
// marker.
TEST_F(StorageCommands, NoDraftStillWritesTheMarkerAndADraftFromTheDefaultFolderReachesAChosenOne) {
  EXPECT_EQ(library_load(), R"({"articles":[],"recovered":[]})");
  EXPECT_EQ(read_file(articles() / "migration-v1.done"), "migrated");

  write_file(default_library() / "doc.backup.json", R"({"body":"from backup","title":"T"})");
  const fs::path chosen = make_folder("chosen");
  configure(chosen.string());
  EXPECT_EQ(library_load(), R"({"articles":[{"body":"from backup","id":"legacy-draft","title":"T"}],"recovered":[]})");
  EXPECT_TRUE(is_present(chosen / "articles" / "migration-v1.done"));
}

// A directory at legacy-draft.tmp makes the migration's write fail, so load fails and no marker is
// written. The next load, after the obstacle is removed, migrates, and the non-string title 5 is
// replaced by "Recovered draft".
TEST_F(StorageCommands, FailedMigrationLeavesNoMarker) {
  fs::create_directories(articles());
  write_file(default_library() / "doc.json", R"({"body":"old","title":5})");
  fs::create_directory(articles() / "legacy-draft.tmp");  // the durable write cannot open its sibling
  EXPECT_EQ(library_load(), "!Is a directory (os error 21)");
  EXPECT_FALSE(is_present(articles() / "migration-v1.done"));
  fs::remove(articles() / "legacy-draft.tmp");
  EXPECT_EQ(library_load(), R"({"articles":[{"body":"old","id":"legacy-draft","title":"Recovered draft"}],"recovered":[]})");
}

// A missing configured folder fails load and retry with the same message. A file where articles
// should be gives the OS error, and the default library is not created.
TEST_F(StorageCommands, LoadFailures) {
  configure((root() / "gone").string());
  EXPECT_EQ(library_load(), "!Configured library is unavailable: No such file or directory (os error 2)");
  EXPECT_EQ(retry(), "!Configured library is unavailable: No such file or directory (os error 2)");
  const fs::path chosen = make_folder("chosen");
  configure(chosen.string());
  write_file(chosen / "articles", "not a folder");
  EXPECT_EQ(library_load(), "!File exists (os error 17)");
  EXPECT_FALSE(is_present(default_library())) << "a configured folder never falls back to the default";
}

// Retry adds "location" to the listing and creates the library folder but not articles. An article
// present only as backup.1 is listed from that backup and named in "recovered".
TEST_F(StorageCommands, RetryListsWithLocationAndCreatesNoArticlesFolder) {
  EXPECT_EQ(retry(), R"({"articles":[],"location":)" + Json(default_library().string()).dump() + R"(,"recovered":[]})");
  EXPECT_TRUE(fs::is_directory(default_library()));
  EXPECT_FALSE(is_present(articles()));
  fs::create_directories(articles());
  write_file(articles() / "a1.backup.1.json", article("a1").dump());
  EXPECT_EQ(retry(), R"({"articles":[)" + article("a1").dump() + R"(],"location":)" +
                         Json(default_library().string()).dump() + R"(,"recovered":["a1"]})");
}

TEST_F(StorageCommands, SaveWritesTheArticleAndThePreferences) {
  EXPECT_EQ(save(article("a1", "text"), Json{{"theme", "dark"}, {"fontSize", 18}}),
            R"({"preferencesSaved":true,"preferencesError":null})");
  EXPECT_EQ(read_file(default_library() / "prefs.json"), "{\n  \"fontSize\": 18,\n  \"theme\": \"dark\"\n}");
  EXPECT_EQ(Json::parse(read_file(articles() / "a1.json")), article("a1", "text"));
  EXPECT_FALSE(is_present(default_library() / "prefs.tmp"));
}

// Each bad article is refused before anything is written: prefs.json keeps "{}". The ids cover
// path climbing, percent-encoded dots, an embedded NUL and 101 characters.
TEST_F(StorageCommands, ArticleFailureWritesNoPreferences) {
  write_file(make_folder("x") / "keep", "");
  fs::create_directories(default_library());
  write_file(default_library() / "prefs.json", "{}");
  const struct {
    Json doc;
    std::string failure;
  } rows[] = {
      {Json{{"title", "t"}, {"body", "b"}}, "!Missing article ID"},
      {Json(nullptr), "!Missing article ID"},
      {article("../../etc/passwd"), "!Invalid article"},
      {article("%2e%2e"), "!Invalid article"},
      {article(std::string("a\0", 2)), "!Invalid article"},
      {article(std::string(101, 'a')), "!Invalid article"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(save(row.doc, Json{{"theme", "light"}}), row.failure) << row.doc;
    EXPECT_EQ(read_file(default_library() / "prefs.json"), "{}");
  }
  // Nothing else, not even the articles folder, was created.
  EXPECT_EQ(snapshot(default_library()), (std::map<std::string, std::string>{{"prefs.json", "{}"}}));
}

// With prefs.json a directory, the combined save still stores the article and reports the
// preference error in its answer. save_prefs on its own fails outright.
TEST_F(StorageCommands, PreferencesFailureIsReportedAndTheArticleIsStored) {
  fs::create_directories(default_library() / "prefs.json");
  EXPECT_EQ(save(article("a1"), Json::object()),
            R"x({"preferencesSaved":false,"preferencesError":"Is a directory (os error 21)"})x");
  EXPECT_TRUE(is_present(articles() / "a1.json"));
  EXPECT_EQ(save_prefs(Json::object()), "!Is a directory (os error 21)");
}

// null is stored as the text "null" and answered with "null". An unexpanded "~" location is
// rejected as invalid configuration.
TEST_F(StorageCommands, SavePreferences) {
  EXPECT_EQ(save_prefs(nullptr), "null");
  EXPECT_EQ(read_file(default_library() / "prefs.json"), "null");
  EXPECT_EQ(save_prefs(Json{{"workspace", {{"positions", Json::object()}, {"activeId", "a"}}}, {"list", Json::array()}}), "null");
  EXPECT_EQ(read_file(default_library() / "prefs.json"),
            "{\n  \"list\": [],\n  \"workspace\": {\n    \"activeId\": \"a\",\n    \"positions\": {}\n  }\n}");
  configure("~/nowhere");
  EXPECT_EQ(save_prefs(nullptr), "!Library configuration contains an invalid location. Original configuration preserved.");
}

// Each row queues one dialog answer. Only a local, absolute, existing directory without
// surrounding blanks writes the pointer, and the answer is then its path as a JSON string. A
// cancelled dialog answers null.
TEST_F(StorageCommands, ChooseFolder) {
  const fs::path chosen = make_folder("Writing é");
  const fs::path file = root() / "a-file";
  write_file(file, "");
  const struct {
    const char* label;
    std::optional<shell::PickedLocation> picked;
    std::string answer;
    bool writes_pointer;
  } rows[] = {
      {"cancelled", std::nullopt, "null", false},
      {"a URI", shell::PickedLocation{false, {}, "sftp://host/folder"}, "!unsupported folder path", false},
      {"not UTF-8", local(root() / "\xff"), "!unsupported folder path", false},
      {"trailing blank", local(chosen.string() + " "), "!unsupported folder path", false},
      {"leading blank", local(" " + chosen.string()), "!unsupported folder path", false},
      {"relative", local("relative/folder"), "!unsupported folder path", false},
      {"gone", local(root() / "gone"), "!Configured library is unavailable: No such file or directory (os error 2)", false},
      {"a file", local(file), "!Configured library is not a directory", false},
      {"a folder", local(chosen), Json(chosen.string()).dump(), true},
      {"the same folder again", local(chosen), Json(chosen.string()).dump(), true},
  };
  for (const auto& row : rows) {
    // Once the pointer exists it is reset to "before", so rows that must not write it can be
    // checked.
    if (is_present(pointer_file())) write_file(pointer_file(), "before");
    app().dialogs_.answers.push_back(row.picked);
    EXPECT_EQ(choose(), row.answer) << row.label;
    // Every row shows the folder dialog with the same title.
    EXPECT_EQ(app().dialogs_.shown.back(), "folder:Choose quorlin autosave folder") << row.label;
    if (row.writes_pointer) {
      EXPECT_EQ(read_file(pointer_file()), chosen.string()) << row.label;
    } else if (is_present(pointer_file())) {
      EXPECT_EQ(read_file(pointer_file()), "before") << row.label;
    }
    // No temp file remains beside the pointer, whether or not it was written.
    EXPECT_FALSE(is_present(config_dir() / "quorlin-folder.tmp")) << row.label;
  }
  // The chosen folder is the library from now on; nothing was copied into it.
  EXPECT_EQ(snapshot(chosen), (std::map<std::string, std::string>{}));
  EXPECT_EQ(retry(), R"({"articles":[],"location":)" + Json(chosen.string()).dump() + R"(,"recovered":[]})");
}

// A folder with execute but no read permission cannot be listed. Choosing it fails and writes no
// pointer.
TEST_F(StorageCommands, ChooseAnUnlistableFolderAsAnUnprivilegedUser) {
  const fs::path chosen = make_folder("closed");
  open_up(root());
  fs::permissions(chosen, fs::perms::owner_exec | fs::perms::others_exec);
  app().dialogs_.answers.push_back(local(chosen));
  EXPECT_EQ(as_unprivileged([&] { return choose(); }), "!Configured library is unreadable: Permission denied (os error 13)");
  EXPECT_FALSE(is_present(pointer_file()));
}

// The same commands are called by name through command_router. Each reply is awaited and the app
// drained before the value is read, and failures get the "!" prefix.
TEST_F(StorageCommands, ThroughTheDispatcher) {
  auto call = [&](const std::string& name, Json args) {
    auto reply = std::make_shared<fake::RecordingReply>();
    shell::Call c{name, std::move(args), reply};
    EXPECT_TRUE(host::command_router(app(), c));
    EXPECT_TRUE(reply->wait());
    app().drain();
    return std::string(reply->ok() ? "" : "!") + reply->value();
  };
  EXPECT_EQ(call("quorlin_library_save", {{"doc", article("a1")}, {"prefs", nullptr}}),
            R"({"preferencesSaved":true,"preferencesError":null})");
  EXPECT_EQ(call("quorlin_library_load", Json::object()), R"({"articles":[)" + article("a1").dump() + R"(],"recovered":[]})");
  // Only the first 46 characters of this answer are compared.
  EXPECT_EQ(call("quorlin_load", Json::object()).substr(0, 46), R"({"doc":null,"prefs":null,"recovered":false,"ne)");
}

}  // namespace
