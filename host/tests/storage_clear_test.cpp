// Clearing local data: what is removed from the configured and the default
// folder, in which order, what stays, and the report's status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "main/commands.h"
#include "main/library_commands.h"
#include "storage/articles.h"
#include "support/storage_fixture.h"

namespace {

using namespace storetest;

// Fixture for the clear command. Its helpers run the command, check the report's raw shape and lay
// out library folders under the test root.
class StorageClear : public StoreTest {
 protected:
  // Runs clear and returns the report parsed. A failure answer, whose text starts with "!", comes
  // back unparsed as a JSON string so tests can compare it with Json(failure). The checks on the
  // raw text come first because parsing would lose the key order that the report must keep.
  Json clear() {
    const std::string text = answer_of([&] { return host::cmd_clear(app()); });
    if (!text.empty() && text.front() == '!') return text;
    // The report's keys come in their fixed order.
    EXPECT_EQ(text.rfind("{\"status\":", 0), 0u) << text;
    EXPECT_NE(text.find("\"removed\":"), std::string::npos);
    EXPECT_LT(text.find("\"removed\":"), text.find("\"failed\":"));
    return Json::parse(text);
  }
  // Writes article(id) as library/articles/<id>.json, creating both folders first so it works on
  // an empty root.
  void save_in(const fs::path& library, const std::string& id) {
    fs::create_directories(library / "articles");
    write_file(library / "articles" / (id + ".json"), article(id).dump());
  }
  // Shorthand used to spell expected report paths.
  std::string p(const fs::path& path) { return path.string(); }
};

// What the store would have written under a legacy draft's name.
const std::string kDraft = R"({"body":"an old draft"})";

// With no library and no configuration, clear reports complete with empty lists and must not
// create the data or config folder as a side effect.
TEST_F(StorageClear, NothingOnDiskIsCompleteAndCreatesNothing) {
  EXPECT_EQ(clear(), Json::parse(R"({"status":"complete","removed":[],"failed":[]})"));
  EXPECT_FALSE(is_present(data_dir()));
  EXPECT_FALSE(is_present(config_dir()));
}

// Exercises the configured folder and the default library in one clear. Each articles folder is
// removed as a whole and listed once, so its backup, .tmp and marker files are not listed
// separately. The loose files follow in full-path order, and the pointer file comes last.
// notes.txt and prefs.tmp are not store names, so they stay.
TEST_F(StorageClear, ConfiguredAndDefaultFoldersInOrderPointerLast) {
  const fs::path chosen = make_folder("chosen");
  configure(chosen.string() + "/\n");  // a trailing "/" names the same folder
  save_in(chosen, "a1");
  write_file(chosen / "articles" / "a1.backup.1.json", article("a1").dump());
  write_file(chosen / "articles" / "a1.tmp", "");
  write_file(chosen / "articles" / "migration-v1.done", "migrated");
  write_file(chosen / "prefs.json", "{}");
  write_file(chosen / "current-draft.txt", "mine.json");
  write_file(chosen / "mine.json", kDraft);
  write_file(chosen / "mine.backup.2.json", kDraft);
  write_file(chosen / "notes.txt", "the writer's own file");
  write_file(chosen / "prefs.tmp", "left over");
  save_in(default_library(), "b1");
  write_file(default_library() / "doc.json", kDraft);
  write_file(default_library() / "doc.backup.json", kDraft);
  write_file(config_dir() / "quorlin-folder.tmp", "left over");

  // c already ends in the separator taken from the configured text, so names are appended
  // directly, while d needs "/" added.
  const std::string c = chosen.string() + "/", d = default_library().string();
  const Json expected = {
      {"status", "complete"},
      {"removed",
       {c + "articles", d + "/articles", c + "current-draft.txt", c + "mine.backup.2.json", c + "mine.json",
        c + "prefs.json", d + "/doc.backup.json", d + "/doc.json", p(pointer_file())}},
      {"failed", Json::array()}};
  // Files go in path order across both folders: ".../chosen" sorts before ".../home".
  EXPECT_EQ(clear(), expected);
  // Only the two files the store never writes remain in the chosen folder; its articles folder and
  // every store file are gone.
  EXPECT_EQ(snapshot(chosen), (std::map<std::string, std::string>{{"notes.txt", "the writer's own file"},
                                                                   {"prefs.tmp", "left over"}}));
  // The default library folder itself stays even though everything in it was removed.
  EXPECT_TRUE(fs::is_directory(default_library()));
  EXPECT_TRUE(is_present(config_dir() / "quorlin-folder.tmp"));
  // Unconfigured now: the default folder is the library again.
  EXPECT_EQ(clear(), Json::parse(R"({"status":"complete","removed":[],"failed":[]})"));
}

// Seven fixed names are written in scrambled order. The report lists them sorted by full path,
// from current-draft.txt to prefs.json, and each name appears once even though the default folder
// is also the library here.
TEST_F(StorageClear, FixedNamesInTheirOrderAndTheDefaultFolderVisitedOnce) {
  fs::create_directories(default_library());
  for (const char* name : {"prefs.json", "doc.json", "doc.backup.json", "doc.backup.3.json", "doc.backup.2.json",
                           "doc.backup.1.json", "current-draft.txt"})
    write_file(default_library() / name, std::string(name).ends_with(".json") ? kDraft : "x");
  const std::string d = default_library().string() + "/";
  EXPECT_EQ(clear()["removed"],
            Json({d + "current-draft.txt", d + "doc.backup.1.json", d + "doc.backup.2.json", d + "doc.backup.3.json",
                  d + "doc.backup.json", d + "doc.json", d + "prefs.json"}));
}

// Table of draft-pointer contents. Only a plain ".json" name in the same folder pulls in that
// draft and its numbered backups. A path leading out of the folder and a non-.json name remove
// nothing beyond the pointer itself.
TEST_F(StorageClear, DraftPointerNamingAnotherFile) {
  fs::create_directories(default_library());
  const fs::path outside = make_folder("outside");
  write_file(outside / "x.json", "keep");
  const struct {
    const char* pointer;
    std::vector<std::string> removed_drafts;
  } rows[] = {
      {"mine.json", {"mine.backup.1.json", "mine.backup.3.json", "mine.json"}},
      {"../outside/x.json", {}},
      {"mine.txt", {}},
  };
  // Every row rewrites the four files because the previous row's clear may have removed some. The
  // expected list starts with the pointer, which sorts before the "mine" names.
  for (const auto& row : rows) {
    for (const char* name : {"mine.json", "mine.backup.1.json", "mine.backup.3.json", "mine.txt"})
      write_file(default_library() / name, kDraft);
    write_file(default_library() / "current-draft.txt", row.pointer);
    std::vector<std::string> expected = {p(default_library() / "current-draft.txt")};
    for (const auto& name : row.removed_drafts) expected.push_back(p(default_library() / name));
    EXPECT_EQ(clear()["removed"], Json(expected)) << row.pointer;
    // The file outside the library keeps its content whatever the pointer names.
    EXPECT_EQ(read_file(outside / "x.json"), "keep") << row.pointer;
    // mine.txt stays in every row, including the row whose pointer names it.
    EXPECT_TRUE(is_present(default_library() / "mine.txt")) << row.pointer;
  }
  // A NUL in the pointer never cuts the name down to another file.
  write_file(default_library() / "a", "the writer's");
  // Seven bytes: "a", a NUL, then ".json". The explicit length keeps the NUL inside the string.
  // The clear still completes and the file "a" is untouched.
  write_file(default_library() / "current-draft.txt", std::string("a\0.json", 7));
  EXPECT_EQ(clear()["status"], "complete");
  EXPECT_EQ(read_file(default_library() / "a"), "the writer's");
}

// Inside articles only the store's own names go: the article, its backups numbered 1 and 3, and
// the .tmp files. Every other entry is kept and listed twice, once under failed with its reason
// and once under unknown.
TEST_F(StorageClear, InsideArticlesOnlyTheStoresOwnNamesGo) {
  const fs::path articles = default_library() / "articles";
  save_in(default_library(), "a1");
  for (const char* name : {"a1.backup.1.json", "a1.backup.3.json"}) write_file(articles / name, article("a1").dump());
  for (const char* name : {"a1.tmp", "migration-v1.tmp"}) write_file(articles / name, "x");
  for (const char* name : {"notes.txt", "a1.backup.12.json", "x_y.json", "photo.jpg"}) write_file(articles / name, "mine");
  // A directory with a .json name cannot be read as a file, so it and its contents stay.
  fs::create_directory(articles / "sub.json");
  write_file(articles / "sub.json" / "inside.json", "mine");
  const fs::path elsewhere = make_folder("elsewhere");
  write_file(elsewhere / "target.json", "linked");
  // A symbolic link placed under an article's name; the clear leaves it, and its target outside
  // the library is untouched.
  fs::create_symlink(elsewhere / "target.json", articles / "b1.json");

  const std::string a = articles.string() + "/";
  const Json report = clear();
  // What stays is counted, with why: the clear is not complete.
  EXPECT_EQ(report["status"], "partial");
  // Removed paths are in name order; the .tmp files go whatever they hold.
  EXPECT_EQ(report["removed"], Json({a + "a1.backup.1.json", a + "a1.backup.3.json", a + "a1.json", a + "a1.tmp",
                                     a + "migration-v1.tmp"}));
  EXPECT_EQ(report["failed"], Json({a + "a1.backup.12.json: left in place: it is not a file quorlin writes",
                                    a + "b1.json: left in place: it is a symbolic link",
                                    a + "notes.txt: left in place: it is not a file quorlin writes",
                                    a + "photo.jpg: left in place: it is not a file quorlin writes",
                                    a + "sub.json: left in place: it could not be read: Is a directory (os error 21)",
                                    a + "x_y.json: left in place: it is not a file quorlin writes"}));
  // "unknown" lists the same paths as "failed", without the reasons.
  EXPECT_EQ(report["unknown"], Json({a + "a1.backup.12.json", a + "b1.json", a + "notes.txt", a + "photo.jpg",
                                     a + "sub.json", a + "x_y.json"}));
  // The store never writes a link: one under an article's name is not its file.
  EXPECT_EQ(snapshot(articles), (std::map<std::string, std::string>{{"a1.backup.12.json", "mine"},
                                                                    {"b1.json", "<link:" + p(elsewhere / "target.json") + ">"},
                                                                    {"notes.txt", "mine"},
                                                                    {"photo.jpg", "mine"},
                                                                    {"sub.json", "<dir>"},
                                                                    {"sub.json/inside.json", "mine"},
                                                                    {"x_y.json", "mine"}}));
  // The link's target outside the library keeps its content.
  EXPECT_EQ(read_file(elsewhere / "target.json"), "linked");
}

// A folder the writer also uses for other things: under the store's names,
// only what the store would have written there goes.
TEST_F(StorageClear, FilesUnderTheStoresNamesGoOnlyWhenTheyAreTheStoresOwn) {
  // Under the store's names, a file is removed only when its content matches what the store writes
  // there.
  const fs::path library = default_library();
  fs::create_directories(library / "articles");
  write_file(library / "current-draft.txt", "mine.json");
  // Each row gives a path, what is put at it and whether the clear should remove it. For example,
  // a2.json holds the article a3, so it does not match its name and stays.
  const struct {
    const char* name;
    std::string content;  // "<dir>" for a folder, "<pipe>" for a pipe
    bool removed;
  } rows[] = {
      {"articles/a1.json", article("a1").dump(), true},
      {"articles/a1.backup.2.json", article("a1", "older").dump(), true},
      {"articles/a1.tmp", "{partial", true},
      {"articles/a2.json", article("a3").dump(), false},  // an article, but not this name's
      {"articles/a2.backup.1.json", "{broken", false},
      {"articles/notes.json", R"({"shopping":["milk"]})", false},
      {"articles/list.json", "<dir>", false},
      {"articles/pipe.json", "<pipe>", false},
      {"doc.json", R"({"title":"my own file, no body"})", false},
      {"doc.backup.1.json", "[1,2]", false},
      {"doc.backup.json", "<dir>", false},
      {"mine.json", "plain notes, not JSON", false},
      {"mine.backup.1.json", kDraft, true},
  };
  // Builds each row's entry. The FIFO comes from mkfifo, and the ASSERT stops the test if it
  // cannot be made.
  for (const auto& row : rows) {
    const fs::path at = library / row.name;
    if (row.content == "<dir>")
      fs::create_directory(at);
    else if (row.content == "<pipe>")
      ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
    else
      write_file(at, row.content);
  }
  // The clear runs under a 20-second limit. Opening a FIFO for reading blocks until a writer
  // appears, so a hang shows up as an empty result rather than a stuck test.
  const auto report = within_seconds(20, [&] { return clear().dump(); });
  ASSERT_TRUE(report) << "clearing hung";
  // Those left inside "articles" make it partial; those beside it are the writer's own.
  EXPECT_EQ(Json::parse(*report)["status"], "partial") << *report;
  // Five rows inside articles are kept: a2.json, a2.backup.1.json, notes.json, list.json and
  // pipe.json.
  EXPECT_EQ(Json::parse(*report)["unknown"].size(), 5u) << *report;
  // Each row's presence after the clear is the opposite of its removed flag.
  for (const auto& row : rows) EXPECT_EQ(is_present(library / row.name), !row.removed) << row.name;
  // The pointer goes even though mine.json stays, since that file is not JSON; its backup holds a
  // draft and is removed.
  EXPECT_FALSE(is_present(library / "current-draft.txt"));
  EXPECT_TRUE(fs::is_directory(library / "articles")) << "the writer's entries keep the folder";
}

// An article file the store cannot read may hold the writer's text: it
// stays, the clear says it is partial and counts it, and the pointer stays,
// so the library is still found and a later clear can finish.
TEST_F(StorageClear, AnUnreadableArticleFileStaysAndTheClearIsPartial) {
  const fs::path chosen = make_folder("chosen");
  const fs::path articles = chosen / "articles";
  // An article whose extra field nests kMaxNesting arrays. The outer object adds one more level,
  // which puts the file one level past the limit.
  const std::string deep = R"({"id":"a2","title":"t","body":"b","x":)" + std::string(storage::kMaxNesting, '[') +
                           std::string(storage::kMaxNesting, ']') + "}";
  // Each row puts one file the store cannot take as its own into the articles folder, together
  // with the reason the report must give.
  const struct {
    const char* label;
    const char* name;
    std::string content;
    std::string why;
  } rows[] = {
      {"cut", "a2.json", article("a2", "the writer's text").dump(2).substr(0, 30), "it is not JSON"},
      {"body a number", "a2.json", R"({"id":"a2","title":"t","body":7})",
       "it is not an article"},
      {"not UTF-8", "a2.json", "{\"id\":\"a2\",\"title\":\"t\",\"body\":\"caf\xe9\"}",
       "it could not be read: stream did not contain valid UTF-8"},
      {"too deep to save", "a2.json", deep, "it nests more than " + std::to_string(storage::kMaxNesting) + " levels deep"},
      {"a copy of another", "a1-copy.json", article("a1").dump(2), "it holds the article a1"},
      {"a backup of another", "a2.backup.1.json", article("a1").dump(2), "it holds the article a1"},
  };
  // Each row configures and saves a1 again because the second clear below removes both the pointer
  // and the articles folder.
  for (const auto& row : rows) {
    configure(chosen.string());
    save_in(chosen, "a1");
    write_file(chosen / "prefs.json", "{}");
    write_file(articles / row.name, row.content);
    const std::string left = p(articles / row.name);
    const Json report = clear();
    // Only a1.json and prefs.json go. The articles folder stays because the rejected file keeps it
    // non-empty.
    EXPECT_EQ(report, Json({{"status", "partial"},
                            {"removed", {p(articles / "a1.json"), p(chosen / "prefs.json")}},
                            {"failed", {left + ": left in place: " + row.why}},
                            {"unknown", {left}}}))
        << row.label;
    // The rejected file stays byte for byte as written.
    EXPECT_EQ(read_file(articles / row.name), row.content) << row.label;
    // The pointer stays, so a later clear still finds the chosen folder.
    EXPECT_TRUE(is_present(pointer_file())) << row.label;

    // Once the writer has moved the file away, a second clear finishes.
    fs::remove(articles / row.name);
    // The second clear removes the now-empty articles folder as a single entry, then the pointer,
    // and reports complete.
    EXPECT_EQ(clear(), Json({{"status", "complete"}, {"removed", {p(articles), p(pointer_file())}}, {"failed", Json::array()}}))
        << row.label;
  }
}

// A directory symlink named articles is removed as one entry, and the real folder it points to
// keeps a1.json.
TEST_F(StorageClear, ALinkNamedArticlesIsRemovedItself) {
  const fs::path real = make_folder("real-articles");
  write_file(real / "a1.json", article("a1").dump());
  fs::create_directories(default_library());
  fs::create_directory_symlink(real, default_library() / "articles");
  const Json report = clear();
  EXPECT_EQ(report["removed"], Json({p(default_library() / "articles")}));
  EXPECT_FALSE(is_present(default_library() / "articles"));
  EXPECT_TRUE(is_present(real / "a1.json"));
}

// In every stage below, a failure keeps the pointer file in place.
TEST_F(StorageClear, FailuresKeepThePointer) {
  const fs::path chosen = make_folder("chosen");
  configure(chosen.string());
  // prefs.json is a folder: its removal fails, nothing else there.
  fs::create_directory(chosen / "prefs.json");
  Json report = clear();
  // With one failure and nothing removed, the status is "failed" rather than "partial".
  EXPECT_EQ(report["status"], "failed");
  // A failed removal is reported as the path plus the OS message, without the "left in place"
  // wording used for rejected files.
  EXPECT_EQ(report["failed"], Json({p(chosen / "prefs.json") + ": Is a directory (os error 21)"}));
  EXPECT_EQ(report["removed"], Json::array());
  EXPECT_TRUE(is_present(pointer_file()));

  // With something else removed the same failure is partial.
  write_file(chosen / "doc.json", kDraft);
  report = clear();
  EXPECT_EQ(report["status"], "partial");
  EXPECT_EQ(report["removed"], Json({p(chosen / "doc.json")}));
  EXPECT_TRUE(is_present(pointer_file()));

  // An unreadable draft pointer is reported; the fixed names still go.
  fs::remove(chosen / "prefs.json");
  // With current-draft.txt a directory, reading it and removing it both fail. That gives two
  // entries: one on the folder for the pointer read and one on the file itself.
  fs::create_directory(chosen / "current-draft.txt");
  write_file(chosen / "doc.json", kDraft);
  report = clear();
  EXPECT_EQ(report["status"], "partial");
  EXPECT_EQ(report["failed"], Json({p(chosen) + ": could not read draft pointer: Is a directory (os error 21)",
                                    p(chosen / "current-draft.txt") + ": Is a directory (os error 21)"}));
  EXPECT_EQ(report["removed"], Json({p(chosen / "doc.json")}));
  EXPECT_TRUE(is_present(pointer_file()));
}

// A configured location that is missing or not absolute makes clear answer with a failure before
// removing anything. The default library's article and the pointer's text stay as they were.
TEST_F(StorageClear, BrokenConfigurationRemovesNothing) {
  save_in(default_library(), "a1");
  const struct {
    std::string pointer;
    std::string failure;
  } rows[] = {
      {(root() / "gone").string(), "!Configured library is unavailable: No such file or directory (os error 2)"},
      {"relative", "!Library configuration contains an invalid location. Original configuration preserved."},
  };
  for (const auto& row : rows) {
    configure(row.pointer);
    // clear() hands failure text back as a JSON string, hence the comparison with
    // Json(row.failure).
    EXPECT_EQ(clear(), Json(row.failure));
    EXPECT_TRUE(is_present(default_library() / "articles" / "a1.json"));
    EXPECT_EQ(read_file(pointer_file()), row.pointer);
  }
}

// Runs the clear as an unprivileged user so the folder permissions take effect, since root
// bypasses them.
TEST_F(StorageClear, UnremovableArticleIsPartialAsAnUnprivilegedUser) {
  const fs::path chosen = make_folder("chosen");
  configure(chosen.string());
  save_in(chosen, "a1");
  save_in(chosen, "b1");
  open_up(root());
  // The articles folder may be read but not changed.
  fs::permissions(chosen / "articles", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
  // The command runs inside as_unprivileged, so the clear() helper is bypassed and the text is
  // parsed here.
  const std::string text = as_unprivileged([&] { return answer_of([&] { return host::cmd_clear(app()); }); });
  ASSERT_FALSE(text.empty());
  const Json report = Json::parse(text);
  EXPECT_EQ(report["status"], "partial");
  EXPECT_EQ(report["removed"], Json::array());
  EXPECT_EQ(report["failed"],
            Json({p(chosen / "articles") + ": Permission denied (os error 13); some children may have been removed"}));
  EXPECT_TRUE(is_present(pointer_file()));
  // The read-only articles folder keeps a1.json.
  EXPECT_TRUE(is_present(chosen / "articles" / "a1.json"));
}

}  // namespace
