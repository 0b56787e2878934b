// quorlin_open_file and quorlin_save_as through the dispatcher, with the
// file dialogs answered by the test and real files in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "main/commands.h"
#include "main/dialog_commands.h"
#include "storage/fs.h"
#include "support/fake_shell.h"

namespace {

namespace fs = std::filesystem;
using shell::Json;

// Each test gets its own temporary folder, named by process and test, and a fake app whose file
// dialogs return answers queued in advance.
class DialogCommands : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quorlin-dialogs-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Queues a local path as the next dialog's answer: a picked location with no URI.
  void answer_local(const fs::path& p) { app_.dialogs_.answers.push_back(shell::PickedLocation{true, p, ""}); }
  void answer_cancel() { app_.dialogs_.answers.push_back(std::nullopt); }
  // Queues a location that is only a URI, not a local path; both commands answer it with
  // "unsupported path".
  void answer_uri(const std::string& uri) { app_.dialogs_.answers.push_back(shell::PickedLocation{false, {}, uri}); }

  // Sends one command, which must be handled and answered, and returns its ok flag and answer
  // text.
  std::pair<bool, std::string> call(const std::string& name, Json args = Json::object()) {
    auto reply = std::make_shared<fake::RecordingReply>();
    shell::Call c{name, std::move(args), reply};
    EXPECT_TRUE(host::command_router(app_, c));
    EXPECT_TRUE(reply->wait());
    app_.drain();
    return {reply->ok(), reply->value()};
  }

  // Binary streams keep bytes such as CR LF and invalid UTF-8 exactly as given.
  static void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  static std::string get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
  fake::FakeApp app_;
};

TEST_F(DialogCommands, OpenAnswersTheNameAndTheTextExactlyAsStored) {
  // The answer's content is the file's bytes unchanged, so CR LF and a leading byte-order mark
  // survive, while quotes, tabs and backslashes come back escaped.
  struct {
    std::string file;
    std::string bytes;
    std::string expected;  // the whole answer
  } rows[] = {
      {"notes.md", "# Title\r\nline\n", R"({"name":"notes.md","content":"# Title\r\nline\n"})"},
      {"bom.txt", "\xEF\xBB\xBFhello", "{\"name\":\"bom.txt\",\"content\":\"\xEF\xBB\xBFhello\"}"},
      {"empty.markdown", "", R"({"name":"empty.markdown","content":""})"},
      {"no extension", "x", R"({"name":"no extension","content":"x"})"},
      {"caf\xC3\xA9 \xF0\x9F\x93\x9D.md", "\"quoted\"\t\\",
       "{\"name\":\"caf\xC3\xA9 \xF0\x9F\x93\x9D.md\",\"content\":\"\\\"quoted\\\"\\t\\\\\"}"},
      // A name that is not UTF-8 is shown with U+FFFD in place of the bad byte.
      {"bad\xFFname.txt", "ok", "{\"name\":\"bad\xEF\xBF\xBDname.txt\",\"content\":\"ok\"}"},
  };
  for (const auto& row : rows) {
    put(dir_ / row.file, row.bytes);
    answer_local(dir_ / row.file);
    const auto [ok, value] = call("quorlin_open_file");
    EXPECT_TRUE(ok) << row.file << ": " << value;
    EXPECT_EQ(value, row.expected) << row.file;
  }
  ASSERT_FALSE(app_.dialogs_.shown.empty());
  // Every open dialog is shown with the same filter entry.
  for (const auto& shown : app_.dialogs_.shown) EXPECT_EQ(shown, "open:Text & Markdown:txt:md:markdown");
}

TEST_F(DialogCommands, OpenFailures) {
  // Three files that are not valid UTF-8: a lone E9 byte after "caf", a four-byte sequence cut
  // after three bytes, and an encoded surrogate; each must be refused with the same message.
  put(dir_ / "latin1.txt", "caf\xE9");
  put(dir_ / "cut.txt", "emoji \xF0\x9F\x93");
  put(dir_ / "surrogate.txt", "\xED\xA0\x80");
  fs::create_directories(dir_ / "folder.md");
  struct {
    std::function<void()> answer;
    bool ok;
    std::string expected;
  } rows[] = {
      {[&] { answer_cancel(); }, true, "null"},
      {[&] { answer_uri("https://example.com/notes.md"); }, false, "unsupported path"},
      {[&] { answer_local(dir_ / "missing.md"); }, false, "No such file or directory (os error 2)"},
      {[&] { answer_local(dir_ / "folder.md"); }, false, "Is a directory (os error 21)"},
      {[&] { answer_local(dir_ / "latin1.txt"); }, false, "stream did not contain valid UTF-8"},
      {[&] { answer_local(dir_ / "cut.txt"); }, false, "stream did not contain valid UTF-8"},
      {[&] { answer_local(dir_ / "surrogate.txt"); }, false, "stream did not contain valid UTF-8"},
  };
  // Cancelling opens nothing and answers null; the failures answer with the OS error text or the
  // fixed unsupported-path text.
  for (const auto& row : rows) {
    row.answer();
    const auto [ok, value] = call("quorlin_open_file");
    EXPECT_EQ(ok, row.ok) << row.expected;
    EXPECT_EQ(value, row.expected);
  }
}

TEST_F(DialogCommands, SaveWritesTheContentDirectlyAtThePickedPath) {
  // umask 022 makes the mode checked below fixed: it removes write for group and others, leaving
  // owner read-write and read for the rest (0644).
  const mode_t old_mask = ::umask(022);
  // New file: the suggested name is offered as given, less any folders; the
  // answer names the file the writer chose, not the suggestion.
  const std::string suggested = "My: draft / \"one\"?.md";
  answer_local(dir_ / "new.md");
  auto [ok, value] = call("quorlin_save_as", {{"name", suggested}, {"content", "Grüße\r\n"}});
  EXPECT_TRUE(ok) << value;
  EXPECT_EQ(value, "\"new.md\"");
  // Everything up to the last '/' is dropped, leaving ' "one"?.md' with its leading space; the
  // other characters stay.
  EXPECT_EQ(app_.dialogs_.shown.back(), "save: \"one\"?.md");
  EXPECT_EQ(get(dir_ / "new.md"), "Grüße\r\n");
  EXPECT_EQ(fs::status(dir_ / "new.md").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  ::umask(old_mask);

  // Over a longer file: the whole content is replaced and no backup is left.
  put(dir_ / "old.txt", std::string(5000, 'o'));
  answer_local(dir_ / "old.txt");
  std::tie(ok, value) = call("quorlin_save_as", {{"name", "old.txt"}, {"content", "short"}});
  EXPECT_EQ(value, "\"old.txt\"");
  EXPECT_EQ(get(dir_ / "old.txt"), "short");

  // Empty content empties the file.
  answer_local(dir_ / "old.txt");
  std::tie(ok, value) = call("quorlin_save_as", {{"name", "old.txt"}, {"content", ""}});
  EXPECT_EQ(value, "\"old.txt\"");
  EXPECT_EQ(fs::file_size(dir_ / "old.txt"), 0u);
  // Only new.md and old.txt remain in the folder, so no backup or temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

// The suggestion never names a folder or a hidden file; the answer is the
// chosen file's last component as text, its invalid UTF-8 replaced.
TEST_F(DialogCommands, SaveSuggestsAVisibleNameAndAnswersTheChosenOne) {
  // Leading dots are stripped once folders are gone: "......x.md" and "../../../x.md" both show as
  // x.md, ".hidden.txt" as hidden.txt; the last chosen name has a lone E9 byte, answered as
  // U+FFFD.
  const struct {
    std::string name;
    std::string shown;
    std::string chosen;
    std::string answer;
  } rows[] = {
      {"......x.md", "save:x.md", "x.md", "\"x.md\""},
      {"../../../x.md", "save:x.md", "other.md", "\"other.md\""},
      {".hidden.txt", "save:hidden.txt", "caf\xE9.txt", "\"caf\xEF\xBF\xBD.txt\""},
  };
  for (const auto& row : rows) {
    answer_local(dir_ / row.chosen);
    const auto [ok, value] = call("quorlin_save_as", {{"name", row.name}, {"content", "text"}});
    EXPECT_TRUE(ok) << value;
    EXPECT_EQ(value, row.answer) << row.name;
    EXPECT_EQ(app_.dialogs_.shown.back(), row.shown) << row.name;
    // The file is written at the chosen path even when it differs from the suggestion.
    EXPECT_EQ(get(dir_ / row.chosen), "text") << row.name;
  }
}

TEST_F(DialogCommands, SaveCancelAndFailures) {
  fs::create_directories(dir_ / "taken");
  struct {
    std::function<void()> answer;
    bool ok;
    std::string expected;
  } rows[] = {
      {[&] { answer_cancel(); }, true, "false"},
      {[&] { answer_uri("sftp://host/notes.md"); }, false, "unsupported path"},
      {[&] { answer_local(dir_ / "no-such-folder" / "a.md"); }, false, "No such file or directory (os error 2)"},
      {[&] { answer_local(dir_ / "taken"); }, false, "Is a directory (os error 21)"},
  };
  // Cancel answers false here, unlike null for an open; failures give the OS error text or
  // unsupported path.
  for (const auto& row : rows) {
    row.answer();
    const auto [ok, value] = call("quorlin_save_as", {{"name", "a.md"}, {"content", "text"}});
    EXPECT_EQ(ok, row.ok) << row.expected;
    EXPECT_EQ(value, row.expected);
  }
  // Only the taken folder remains, so no failed or cancelled save left a file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// Two calls sent before either is awaited each run in their own task and show their own dialog.
TEST_F(DialogCommands, TwoSavesAtOnceEachGetTheirOwnDialog) {
  answer_local(dir_ / "a.md");
  answer_local(dir_ / "b.md");
  auto first = std::make_shared<fake::RecordingReply>();
  auto second = std::make_shared<fake::RecordingReply>();
  shell::Call a{"quorlin_save_as", {{"name", "a.md"}, {"content", "A"}}, first};
  shell::Call b{"quorlin_save_as", {{"name", "b.md"}, {"content", "B"}}, second};
  ASSERT_TRUE(host::command_router(app_, a));
  ASSERT_TRUE(host::command_router(app_, b));
  ASSERT_TRUE(first->wait());
  ASSERT_TRUE(second->wait());
  app_.drain();
  EXPECT_EQ(app_.spawned(), 2);
  EXPECT_EQ(app_.dialogs_.shown.size(), 2u);
  // Each content is one byte, so the two sizes summing to 2 means a.md and b.md each received one.
  EXPECT_EQ(get(dir_ / "a.md").size() + get(dir_ / "b.md").size(), 2u);
}

// Checks is_valid_utf8 and utf8_lossy on the same rows: valid bytes come back unchanged, a cut
// sequence yields one U+FFFD, and an overlong, surrogate or out-of-range form yields one per byte.
TEST(Utf8, ValidationAndLossyDecoding) {
  const struct {
    std::string bytes;
    bool valid;
    std::string lossy;
  } rows[] = {
      {"plain", true, "plain"},
      {"\xC3\xA9\xE2\x9C\x93\xF0\x9F\x98\x80", true, "\xC3\xA9\xE2\x9C\x93\xF0\x9F\x98\x80"},
      {"\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},               // U+10FFFF
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},               // overlong lead, then a stray continuation
      {"\xE0\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong three-byte form
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"a\xF0\x9F\x98" "b", false, "a\xEF\xBF\xBD" "b"},              // a cut sequence is one U+FFFD
      {"end\xE2\x9C", false, "end\xEF\xBF\xBD"},
      {"\xFF", false, "\xEF\xBF\xBD"},
  };
  for (const auto& row : rows) {
    // PrintToString shows the raw bytes escaped in any failure message.
    EXPECT_EQ(storage::is_valid_utf8(row.bytes), row.valid) << testing::PrintToString(row.bytes);
    EXPECT_EQ(storage::utf8_lossy(row.bytes), row.lossy) << testing::PrintToString(row.bytes);
  }
}

}  // namespace
