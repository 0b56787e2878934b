// The command dispatcher against a fake shell: name matching, argument
// failures, where each command runs, and hostile input from the page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "main/commands.h"
#include "main/protocol.h"
#include "shell/bridge.h"
#include "support/fake_shell.h"

namespace {

using shell::Json;

// The outcome of one call as the test sees it: whether the router took the name, whether and how
// the reply was answered, and on which thread.
struct Answer {
  bool handled = false;
  bool answered = false;
  bool ok = false;
  std::string value;
  std::thread::id thread;
};

class Dispatcher : public testing::Test {
 protected:
  void SetUp() override {
    // Cleared before each test so the close test can see it become true and the others can check
    // that it stays false.
    host::exit_allowed = false;
    // A folder per process and test name, so parallel runs and separate tests do not share files;
    // leftovers of an earlier run are removed first.
    temp_ = std::filesystem::temp_directory_path() /
            ("quorlin-commands-" + std::to_string(::getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(temp_);
    std::filesystem::create_directories(temp_ / "config");
    std::filesystem::create_directories(temp_ / "data");
    // The fake app is pointed at the two temporary folders made above.
    app_ = std::make_unique<fake::FakeApp>();
    app_->config_dir_ = temp_ / "config";
    app_->data_dir_ = temp_ / "data";
  }
  void TearDown() override {
    app_.reset();
    std::filesystem::remove_all(temp_);
  }

  // Runs one command through the router, waits for it when handled, and gathers the reply's state
  // into an Answer.
  Answer call(const std::string& name, Json args) {
    auto reply = std::make_shared<fake::RecordingReply>();
    shell::Call c{name, std::move(args), reply};
    Answer a;
    a.handled = host::command_router(*app_, c);
    // The reply is awaited only when the router took the call, since an unhandled name leaves it
    // unanswered.
    if (a.handled) reply->wait();
    app_->drain();
    a.answered = reply->answered();
    a.ok = reply->ok();
    a.value = reply->value();
    a.thread = reply->answered_on();
    // Each reply may be answered at most once: zero times for unhandled names, once otherwise.
    EXPECT_LE(reply->answers(), 1) << name;
    return a;
  }

  std::filesystem::path temp_;
  std::unique_ptr<fake::FakeApp> app_;
};

// A marker in Case.expected for names the router must refuse and leave unanswered.
constexpr const char* kNotHandled = "<not handled>";

// One row of the name table: the command and arguments sent, and the wanted ok flag and answer.
struct Case {
  std::string command;
  Json args;
  bool ok;
  const char* expected;  // the answer's JSON text, the failure text, or kNotHandled
};

TEST_F(Dispatcher, NamesAndArguments) {
  // A 4 MiB string (4 << 20 = 4,194,304 bytes), which quorlin_copy must still copy as given.
  const Json big = std::string(4 << 20, 'x');
  const Case cases[] = {
      // Only the exact bytes of a name count; the shell answers the rest.
      {"Quorlin_copy", {{"text", "a"}}, false, kNotHandled},
      {"QUORLIN_CLOSE", {}, false, kNotHandled},
      {"quorlin_copy ", {{"text", "a"}}, false, kNotHandled},
      {" quorlin_copy", {{"text", "a"}}, false, kNotHandled},
      {"quorlin_cop", {{"text", "a"}}, false, kNotHandled},
      {"quorlin_copyy", {{"text", "a"}}, false, kNotHandled},
      {std::string("quorlin_copy\0", 13), {{"text", "a"}}, false, kNotHandled},
      {"", {}, false, kNotHandled},
      {"quorlin_", {}, false, kNotHandled},
      {"open_file", {}, false, kNotHandled},
      {"quorlin_library_save_extra_long_name", {}, false, kNotHandled},
      // quorlin_copy: one string argument, extra keys ignored.
      {"quorlin_copy", {{"text", "Grüße ✓"}}, true, "null"},
      {"quorlin_copy", {{"text", ""}}, true, "null"},
      {"quorlin_copy", {{"text", "kept"}, {"extra", {1, 2}}, {"more", nullptr}}, true, "null"},
      {"quorlin_copy", {{"text", big}}, true, "null"},
      {"quorlin_copy", Json::object(), false,
       "invalid args `text` for command `quorlin_copy`: command quorlin_copy missing required key text"},
      {"quorlin_copy", {{"Text", "a"}}, false,
       "invalid args `text` for command `quorlin_copy`: command quorlin_copy missing required key text"},
      {"quorlin_copy", {{"text", nullptr}}, false,
       "invalid args `text` for command `quorlin_copy`: type must be string, but is null"},
      {"quorlin_copy", {{"text", 5}}, false,
       "invalid args `text` for command `quorlin_copy`: type must be string, but is number"},
      {"quorlin_copy", {{"text", {{"a", 1}}}}, false,
       "invalid args `text` for command `quorlin_copy`: type must be string, but is object"},
      {"quorlin_copy", {{"text", Json::array({"a"})}}, false,
       "invalid args `text` for command `quorlin_copy`: type must be string, but is array"},
      // quorlin_save_as reads "name" before "content".
      {"quorlin_save_as", Json::object(), false,
       "invalid args `name` for command `quorlin_save_as`: command quorlin_save_as missing required key name"},
      {"quorlin_save_as", {{"content", 3}}, false,
       "invalid args `name` for command `quorlin_save_as`: command quorlin_save_as missing required key name"},
      {"quorlin_save_as", {{"name", true}, {"content", "x"}}, false,
       "invalid args `name` for command `quorlin_save_as`: type must be string, but is boolean"},
      {"quorlin_save_as", {{"name", "a.md"}}, false,
       "invalid args `content` for command `quorlin_save_as`: command quorlin_save_as missing required key content"},
      {"quorlin_save_as", {{"name", "a.md"}, {"content", nullptr}}, false,
       "invalid args `content` for command `quorlin_save_as`: type must be string, but is null"},
      // JSON-value arguments: any value, but the key must be there.
      {"quorlin_library_save", {{"prefs", Json::object()}}, false,
       "invalid args `doc` for command `quorlin_library_save`: command quorlin_library_save missing required key doc"},
      {"quorlin_library_save", {{"doc", nullptr}}, false,
       "invalid args `prefs` for command `quorlin_library_save`: command quorlin_library_save missing required key "
       "prefs"},
      {"quorlin_save_prefs", {{"doc", Json::object()}}, false,
       "invalid args `prefs` for command `quorlin_save_prefs`: command quorlin_save_prefs missing required key prefs"},
  };
  for (const auto& c : cases) {
    // Reset before each row so the check below can tell whether this row changed the clipboard.
    app_->clipboard_.text = "before";
    const std::string& name = c.command;
    const Answer a = call(name, c.args);
    const std::string label = "command \"" + name + "\" with " + c.args.dump().substr(0, 80);
    // Unhandled names must be neither handled nor answered; every other row must give exactly the
    // expected ok flag and answer text.
    if (std::string(c.expected) == kNotHandled) {
      EXPECT_FALSE(a.handled) << label;
      EXPECT_FALSE(a.answered) << label;
    } else {
      EXPECT_TRUE(a.handled) << label;
      EXPECT_EQ(a.ok, c.ok) << label << ": " << a.value;
      EXPECT_EQ(a.value, c.expected) << label;
    }
    if (name == "quorlin_copy") {
      // Only a successful copy changes the clipboard.
      EXPECT_EQ(app_->clipboard_.text, c.ok ? c.args["text"].get<std::string>() : "before") << label;
    }
    // No row opens a dialog: the only dialog command here, quorlin_save_as, fails on its arguments
    // in every row.
    EXPECT_TRUE(app_->dialogs_.shown.empty()) << label << ": an argument failure must show no dialog";
  }
  // None of these calls, including the unhandled close name in capitals, may ask the app to exit
  // or allow it.
  EXPECT_TRUE(app_->exit_requests().empty());
  EXPECT_FALSE(host::exit_allowed.load());
}

TEST_F(Dispatcher, AJsonNullDocumentPassesTheArgumentStep) {
  // A JSON null is still a present key, so both arguments pass and any failure comes from the save
  // itself, not the argument check.
  const Answer a = call("quorlin_library_save", {{"doc", nullptr}, {"prefs", nullptr}});
  EXPECT_TRUE(a.handled);
  EXPECT_EQ(a.value.find("invalid args"), std::string::npos) << a.value;
}

TEST_F(Dispatcher, FourCommandsRunOnTheMainThreadAndEightAsOneTaskEach) {
  const std::thread::id main = std::this_thread::get_id();
  const struct {
    const char* name;
    Json args;
    bool on_main;
  } rows[] = {
      {"quorlin_load", Json::object(), true},
      {"quorlin_copy", {{"text", "t"}}, true},
      {"quorlin_announce", {{"text", "Saved"}}, true},
      {"quorlin_library_load", Json::object(), false},
      {"quorlin_library_retry", Json::object(), false},
      {"quorlin_library_save", {{"doc", nullptr}, {"prefs", nullptr}}, false},
      {"quorlin_save_prefs", {{"prefs", Json::object()}}, false},
      {"quorlin_choose_folder", Json::object(), false},
      {"quorlin_clear", Json::object(), false},
      {"quorlin_open_file", Json::object(), false},
      {"quorlin_save_as", {{"name", "a.md"}, {"content", "x"}}, false},
      {"quorlin_close", Json::object(), true},
  };
  for (const auto& row : rows) {
    // Each asynchronous command must add exactly one spawned task, and the main-thread ones none.
    const int before = app_->spawned();
    auto reply = std::make_shared<fake::RecordingReply>();
    shell::Call c{row.name, row.args, reply};
    ASSERT_TRUE(host::command_router(*app_, c)) << row.name;
    if (row.on_main) {
      // Answered before the router returned, on the calling thread.
      EXPECT_TRUE(reply->answered()) << row.name;
      EXPECT_EQ(reply->answered_on(), main) << row.name;
      EXPECT_EQ(app_->spawned(), before) << row.name;
    } else {
      // The worker answers later, so the reply is awaited before its thread is compared with the
      // main one.
      ASSERT_TRUE(reply->wait()) << row.name;
      EXPECT_NE(reply->answered_on(), main) << row.name;
      EXPECT_EQ(app_->spawned(), before + 1) << row.name;
    }
    app_->drain();
    EXPECT_EQ(reply->answers(), 1) << row.name;
  }
  // The dialog commands showed their dialogs from their tasks (cancelled here).
  const auto& shown = app_->dialogs_.shown;
  // These are the fake's records of the open dialog and of the save dialog for the suggested name
  // a.md.
  EXPECT_NE(std::find(shown.begin(), shown.end(), "open:Text & Markdown:txt:md:markdown"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "save:a.md"), shown.end());
}

TEST_F(Dispatcher, AnAnnouncementIsOneNonEmptyTextOfAtMostAThousandCharacters) {
  const std::string prefix = "invalid args `text` for command `quorlin_announce`: ";
  const std::string at_limit = std::string(998, 'a') + "é";  // 999 characters, 1000 bytes
  // The limit counts characters, not bytes: at_limit plus ü is 1000 characters in 1002 bytes and
  // passes, while 1001 x's or at_limit plus two ü's (1001 characters) fail; white space alone
  // counts as empty.
  const struct {
    Json args;
    const char* error;  // nullptr: announced as it is
  } rows[] = {
      {{{"text", "Note dismissed."}}, nullptr},
      {{{"text", "grade 8, 2 issues, 13 prose words."}, {"extra", 1}}, nullptr},
      {{{"text", at_limit + "ü"}}, nullptr},
      {{{"text", std::string(1000, 'x')}}, nullptr},
      {{{"text", std::string(1001, 'x')}}, "longer than 1000 characters"},
      {{{"text", at_limit + "üü"}}, "longer than 1000 characters"},
      {{{"text", ""}}, "the text is empty"},
      {{{"text", " \n\t "}}, "the text is empty"},
      {{{"text", 7}}, "type must be string, but is number"},
      {{{"text", nullptr}}, "type must be string, but is null"},
      {{{"text", Json::array({"Saved"})}}, "type must be string, but is array"},
      {Json::object(), "command quorlin_announce missing required key text"},
  };
  for (const auto& row : rows) {
    // Cleared per row so each check sees only what this call announced.
    app_->announced.clear();
    const Answer a = call("quorlin_announce", row.args);
    const std::string label = row.args.dump().substr(0, 60);
    ASSERT_TRUE(a.handled) << label;
    if (!row.error) {
      EXPECT_TRUE(a.ok) << label << ": " << a.value;
      // An accepted text is announced once and unchanged, with extra keys ignored.
      EXPECT_EQ(app_->announced, std::vector<std::string>{row.args["text"].get<std::string>()}) << label;
    } else {
      EXPECT_FALSE(a.ok) << label;
      EXPECT_EQ(a.value, prefix + row.error) << label;
      EXPECT_TRUE(app_->announced.empty()) << label << ": a refused text is not spoken";
    }
  }
}

TEST_F(Dispatcher, ClipboardFailuresAreTheServicesOwnTexts) {
  app_->clipboard_.text = "kept";
  // The clipboard fails on opening with this text; the answer must be that text unchanged, and the
  // clipboard keeps its old content.
  app_->clipboard_.open_error_ = "cannot open the clipboard: no display";
  Answer a = call("quorlin_copy", {{"text", "new"}});
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.value, "cannot open the clipboard: no display");
  EXPECT_EQ(app_->clipboard_.text, "kept");

  app_->clipboard_.open_error_.reset();
  // Opening now succeeds but the write fails; again the answer is the service's own text and
  // nothing is copied.
  app_->clipboard_.write_error = "the clipboard refused the text";
  a = call("quorlin_copy", {{"text", "new"}});
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.value, "the clipboard refused the text");
  EXPECT_EQ(app_->clipboard_.text, "kept");
}

TEST_F(Dispatcher, CloseAllowsTheExitAndRequestsCodeZero) {
  const Answer a = call("quorlin_close", {{"ignored", 1}});
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.value, "null");
  // exit_allowed is a host-wide flag reset in SetUp, so this true comes from this call alone.
  EXPECT_TRUE(host::exit_allowed.load());
  EXPECT_EQ(app_->exit_requests(), std::vector<int>{0});
}

// What the page can send arrives through the bridge's parser first: the
// router then answers it normally.
TEST_F(Dispatcher, HostileMessagesFromThePageGetANormalAnswer) {
  // The same key is given to the parser and embedded in every message below.
  const std::string key = "0123456789abcdef0123456789abcdef";
  auto through_bridge = [&](const std::string& message) {
    auto parsed = shell::parse_page_message(message, key);
    // A message the parser refuses becomes an unhandled but answered failure carrying the parser's
    // text, so it compares like a router answer.
    if (auto* error = std::get_if<std::string>(&parsed)) return Answer{false, true, false, *error, {}};
    auto& pc = std::get<shell::ParsedCall>(parsed);
    return call(pc.command, pc.args);
  };
  // A lone surrogate in the text is copied as U+FFFD.
  Answer a = through_bridge(R"({"key":")" + key + R"(","cmd":"quorlin_copy","args":{"text":"a\ud800b\udc00c"}})");
  EXPECT_TRUE(a.ok) << a.value;
  EXPECT_EQ(app_->clipboard_.text, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c");

  // Deep nesting inside a JSON-value argument within the bridge's limit.
  std::string deep = std::string(400, '[') + std::string(400, ']');
  // The prefs key is present, so whatever its depth only the save can fail here, not the argument
  // step.
  a = through_bridge(R"({"key":")" + key + R"(","cmd":"quorlin_save_prefs","args":{"prefs":)" + deep + "}}");
  EXPECT_TRUE(a.handled);
  EXPECT_EQ(a.value.find("invalid args"), std::string::npos) << a.value;

  // Deep nesting as the text: a type failure, not a crash.
  a = through_bridge(R"({"key":")" + key + R"(","cmd":"quorlin_copy","args":{"text":)" + deep + "}}");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.value, "invalid args `text` for command `quorlin_copy`: type must be string, but is array");
}

}  // namespace
