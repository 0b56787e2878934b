// The start-up state: preferences, the configured or default folder, and the
// legacy draft with its fallbacks.
#include <gtest/gtest.h>

#include "main/library_commands.h"
#include "main/commands.h"
#include "storage/startup.h"
#include "support/storage_fixture.h"

namespace {

using namespace storetest;

// Written with sorted keys and no spaces, because the load answer must contain it byte for byte.
const std::string kDraft = R"({"body":"draft text","title":"Old"})";

class StorageStartup : public StoreTest {
 protected:
  // quorlin_load's answer, or "!" + its failure.
  std::string load() {
    // Turns a CommandFailure into "!" plus its text so that success and failure compare as one
    // string; any other exception still escapes the test.
    try {
      return host::cmd_load(app());
    } catch (const host::CommandFailure& e) {
      return "!" + std::string(e.what());
    }
  }
  // Encodes the path as a JSON string, so its quoting and escaping match the location field of the
  // answer.
  std::string location_json(const fs::path& folder) { return Json(folder.string()).dump(); }
};

// With no pointer and no files, load creates the default folder, reports null draft and
// preferences, and sets needs_folder; it still creates no configuration folder.
TEST_F(StorageStartup, FirstStartWithNothingOnDisk) {
  EXPECT_EQ(load(), R"({"doc":null,"prefs":null,"recovered":false,"needs_folder":true,"location":)" +
                        location_json(default_library()) + "}");
  EXPECT_TRUE(fs::is_directory(default_library()));
  EXPECT_FALSE(is_present(config_dir()));
}

// The pointer ends in a line break, which is trimmed. Preferences and draft each fall back from
// the configured folder to the default folder independently: broken or non-UTF-8 preferences give
// way to the default folder's, any JSON value counts as preferences, and recovered is true only
// when the draft came from a backup.
TEST_F(StorageStartup, PreferencesAndDraftFallBackIndependently) {
  const fs::path configured = make_folder("chosen");
  configure(configured.string() + "\n");
  fs::create_directories(default_library());
  const struct {
    const char* label;
    std::map<std::string, std::string> in_configured, in_default;
    std::string doc, prefs;
    bool recovered;
  } rows[] = {
      {"prefs from the default folder", {}, {{"prefs.json", R"({"theme":"dark"})"}}, "null", R"({"theme":"dark"})", false},
      {"broken prefs, none in default", {{"prefs.json", "{broken"}}, {}, "null", "null", false},
      {"configured prefs win", {{"prefs.json", "[1,2]"}}, {{"prefs.json", "{}"}}, "null", "[1,2]", false},
      {"prefs as an array", {{"prefs.json", "[]"}}, {}, "null", "[]", false},
      {"draft from default, prefs from configured",
       {{"prefs.json", "{\"a\":1}"}},
       {{"doc.json", kDraft}},
       kDraft,
       "{\"a\":1}",
       false},
      {"configured draft wins",
       {{"doc.backup.json", R"({"body":"mine"})"}},
       {{"doc.json", kDraft}},
       R"({"body":"mine"})",
       "null",
       true},
      {"prefs not UTF-8", {{"prefs.json", "\"\xff\""}}, {{"prefs.json", "7"}}, "null", "7", false},
  };
  for (const auto& row : rows) {
    // Both folders are wiped and recreated for every row, so no file left by an earlier row can be
    // read.
    for (const fs::path& folder : {configured, default_library()}) {
      fs::remove_all(folder);
      fs::create_directories(folder);
    }
    for (const auto& [name, content] : row.in_configured) write_file(configured / name, content);
    for (const auto& [name, content] : row.in_default) write_file(default_library() / name, content);
    // location is the configured folder in every row, even when a value came from the default
    // folder.
    EXPECT_EQ(load(), "{\"doc\":" + row.doc + ",\"prefs\":" + row.prefs +
                          ",\"recovered\":" + (row.recovered ? "true" : "false") +
                          ",\"needs_folder\":false,\"location\":" + location_json(configured) + "}")
        << row.label;
  }
}

// Without a pointer, the other folder is never read, and the preferences come back re-serialized
// with sorted keys.
TEST_F(StorageStartup, NoFolderConfiguredReadsOnlyTheDefaultFolder) {
  write_file(make_folder("other") / "prefs.json", "{}");
  fs::create_directories(default_library());
  write_file(default_library() / "prefs.json", R"({"b":2,"a":1})");
  EXPECT_EQ(load(), R"({"doc":null,"prefs":{"a":1,"b":2},"recovered":false,"needs_folder":true,"location":)" +
                        location_json(default_library()) + "}");
}

// A broken pointer fails load before anything is created, and the invalid-location text passes
// through unchanged.
TEST_F(StorageStartup, BrokenLocationFailsAndCreatesNothing) {
  configure((root() / "deleted").string());
  EXPECT_EQ(load(), "!Configured library is unavailable: No such file or directory (os error 2)");
  EXPECT_FALSE(is_present(default_library()));
  configure("relative");
  EXPECT_EQ(load(), "!Library configuration contains an invalid location. Original configuration preserved.");
}

TEST_F(StorageStartup, LegacyDraftCandidates) {
  const std::string valid1 = R"({"body":"one"})", valid2 = R"({"body":"two"})";
  const struct {
    const char* label;
    std::map<std::string, std::string> files;
    std::optional<std::string> body;
    bool recovered;
  } rows[] = {
      {"doc.json", {{"doc.json", valid1}}, "one", false},
      {"doc.json broken, numbered backup", {{"doc.json", "{"}, {"doc.backup.2.json", valid2}}, "two", true},
      {"only doc.backup.json", {{"doc.backup.json", valid1}}, "one", true},
      {"named draft", {{"current-draft.txt", " mine.json\n"}, {"mine.json", valid1}, {"doc.json", valid2}}, "one", false},
      {"named draft missing, its second backup", {{"current-draft.txt", "mine.json"}, {"mine.backup.2.json", valid2}}, "two", true},
      {"named draft: doc.json is no candidate", {{"current-draft.txt", "mine.json"}, {"doc.json", valid1}}, std::nullopt, false},
      {"named draft: doc.backup.json still is", {{"current-draft.txt", "mine.json"}, {"doc.backup.json", valid2}}, "two", true},
      {"pointer with a folder part", {{"current-draft.txt", "../doc.json"}, {"doc.json", valid1}}, "one", false},
      {"pointer not ending in .json", {{"current-draft.txt", "mine.txt"}, {"mine.txt", valid2}, {"doc.json", valid1}}, "one", false},
      {"pointer naming \".json\"", {{"current-draft.txt", ".json"}, {".json", valid2}, {"doc.json", valid1}}, "two", false},
      {"pointer with NUL", {{"current-draft.txt", std::string("a\0b.json", 8)}, {"a", valid2}, {"doc.json", valid1}}, "one", false},
      {"body a number, then an array, then valid",
       {{"doc.json", R"({"body":1})"}, {"doc.backup.1.json", "[\"body\"]"}, {"doc.backup.3.json", valid2}}, "two", true},
      {"nothing usable", {{"doc.json", R"({"title":"no body"})"}}, std::nullopt, false},
  };
  const fs::path folder = make_folder("legacy");
  for (const auto& row : rows) {
    fs::remove_all(folder);
    fs::create_directory(folder);
    for (const auto& [name, content] : row.files) write_file(folder / name, content);
    const auto draft = storage::load_draft(folder);
    // Presence is asserted first, so the dereference below runs only for rows that expect a draft.
    ASSERT_EQ(draft.has_value(), row.body.has_value()) << row.label;
    if (!draft) continue;
    EXPECT_EQ(draft->value["body"], *row.body) << row.label;
    EXPECT_EQ(draft->recovered, row.recovered) << row.label;
  }
}

}  // namespace
