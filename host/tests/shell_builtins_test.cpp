// The built-in shell commands against a fake shell and a fake window: the
// one table the allow-list, the page API scripts and the README come from,
// every handler's argument checks, and the pure helpers beside them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "common/save_name.h"
#include "config/app_context.h"
#include "shell/accelerator.h"
#include "shell/builtin_handlers.h"
#include "shell/builtins.h"
#include "shell/page_api_scripts.h"
#include "shell/page_policy.h"
#include "shell/permissions.h"
#include "shell/save_folders.h"
#include "support/fake_shell.h"

namespace {

using shell::Json;

// A window with fixed answers. The title can be set and read, broken makes the title getter throw,
// and monitor_at records the point it was asked and finds no monitor for a negative x.
class FakeWindowState : public shell::WindowState {
 public:
  std::string title() const override {
    if (broken) throw std::runtime_error("the window state is unreadable");
    return title_;
  }
  void set_title(const std::string& t) override { title_ = t; }
  bool dark_theme() const override { return false; }
  // A scale factor of 2, so answers in physical units are doubled. The outer size 1180x760 is
  // answered as 2360x1520, and the position 10,20 as 20,40.
  int scale_factor() const override { return 2; }
  shell::Size inner_size() const override { return {1180, 738}; }
  shell::Size outer_size() const override { return {1180, 760}; }
  shell::Point position() const override { return {10, 20}; }
  std::optional<shell::Monitor> current_monitor() const override { return monitor; }
  std::optional<shell::Monitor> primary_monitor() const override { return monitor; }
  std::optional<shell::Monitor> monitor_at(shell::Point p) const override {
    // Mutable because monitor_at is const, yet the test reads back the point it was given.
    asked_at = p;
    return p.x < 0 ? std::nullopt : std::optional(monitor);
  }
  std::vector<shell::Monitor> monitors() const override { return {monitor}; }
  shell::Point cursor() const override { return {3, 4}; }
  // Only resizable and visible are set; every other flag answers false.
  bool flag(Flag f) const override { return f == Flag::Resizable || f == Flag::Visible; }

  std::string title_ = "quorlin";
  bool broken = false;
  shell::Monitor monitor{"M1", {0, 0}, {1600, 1000}, 1};
  mutable shell::Point asked_at;
};

class Builtins : public testing::Test {
 protected:
  struct Answer {
    bool ok;
    std::string value;
  };
  // Runs one built-in as the main window would. A false with_window passes a null window. The call
  // must be answered, and after the fake app is drained exactly one answer must have been
  // recorded, so a double answer fails the test.
  Answer call(const std::string& name, Json args = Json::object(), bool with_window = true) {
    auto reply = std::make_shared<fake::RecordingReply>();
    shell::BuiltinEnv env{context_, app_, with_window ? &window_ : nullptr};
    shell::call_builtin(env, name, args, reply, shell::CallOrigin{"main", true});
    EXPECT_TRUE(reply->wait()) << name;
    app_.drain();
    EXPECT_EQ(reply->answers(), 1) << name;
    return {reply->ok(), reply->value()};
  }

  config::AppContext context_ = config::build_app_context({}, "'sha256-x'");
  fake::FakeApp app_;
  FakeWindowState window_;
};

TEST_F(Builtins, AnswersAndRefusals) {
  // One byte over the limit; the refusal names 4096 bytes.
  const std::string long_title(shell::kMaxTitleBytes + 1, 't');
  const struct {
    const char* name;
    Json args;
    bool ok;
    std::string value;
  } cases[] = {
      {"app.name", {}, true, "\"quorlin\""},
      {"app.version", {}, true, "\"1.2.1\""},
      {"window.title", {}, true, "\"quorlin\""},
      {"window.outer_size", {}, true, R"({"height":1520,"width":2360})"},
      {"window.inner_position", {}, true, R"({"x":20,"y":40})"},
      {"window.is_resizable", {}, true, "true"},
      {"window.is_fullscreen", {}, true, "false"},
      {"window.monitor_from_point", {{"x", 5}, {"y", 6}}, true,
       R"({"name":"M1","position":{"x":0,"y":0},"scaleFactor":1,"size":{"height":1000,"width":1600}})"},
      {"window.monitor_from_point", {{"x", -1}}, true, "null"},
      {"window.monitor_from_point", {{"x", "a"}}, false,
       "invalid args `x` for command window.monitor_from_point: expected a number"},
      {"window.monitor_from_point", {{"x", 1}, {"y", nullptr}}, false,
       "invalid args `y` for command window.monitor_from_point: expected a number"},
      {"window.set_title", {{"title", 7}}, false, "invalid args `title` for command window.set_title: expected a string"},
      {"window.set_title", {}, false, "invalid args `title` for command window.set_title: expected a string"},
      {"window.set_title", {{"title", long_title}}, false,
       "invalid args `title` for command window.set_title: longer than 4096 bytes"},
      {"event.emit", {}, false, "invalid args `event` for command event.emit: expected a string"},
      {"event.emit_to", {{"event", "e"}, {"target", 3}}, false,
       "invalid args `target` for command event.emit_to: expected a string or an object with a label"},
      {"event.emit_to", {{"event", "e"}, {"target", {{"label", false}}}}, false,
       "invalid args `target.label` for command event.emit_to: expected a string"},
      {"clipboard.write_text", {{"text", Json::array()}}, false,
       "invalid args `text` for command clipboard.write_text: expected a string"},
      {"dialog.open", {{"options", "x"}}, false, "invalid args `options` for command dialog.open: expected an object"},
      {"dialog.open", {{"options", {{"directory", "yes"}}}}, false,
       "invalid args `options.directory` for command dialog.open: expected a boolean"},
      {"dialog.open", {{"options", {{"title", 5}}}}, false,
       "invalid args `options.title` for command dialog.open: expected a string"},
      {"dialog.open", {{"options", {{"filters", {{{"name", 5}}}}}}}, false,
       "invalid args `options.filters[0].name` for command dialog.open: expected a string"},
      {"dialog.open", {{"options", {{"filters", {{{"extensions", {1}}}}}}}}, false,
       "invalid args `options.filters[0].extensions` for command dialog.open: expected an array of strings"},
      {"dialog.save", {{"options", {{"defaultPath", 1}}}}, false,
       "invalid args `options.defaultPath` for command dialog.save: expected a string"},
      // On the allow-list but not provided; not on the allow-list at all.
      {"image.from_path", {{"path", "/etc/passwd"}}, false, "image.from_path is not available in this shell"},
      {"clipboard.read_text", {}, false, "clipboard.read_text not allowed: the command is not on the allow-list"},
  };
  for (const auto& c : cases) {
    const Answer a = call(c.name, c.args);
    EXPECT_EQ(a.ok, c.ok) << c.name << " " << c.args.dump();
    EXPECT_EQ(a.value, c.value) << c.name << " " << c.args.dump();
  }
  // None of the refused calls had an effect: no title was set, no dialog shown and no event
  // emitted.
  EXPECT_EQ(window_.title_, "quorlin") << "no refused title was set";
  EXPECT_TRUE(app_.dialogs_.shown.empty()) << "a refused dialog call shows no dialog";
  EXPECT_TRUE(app_.emitted().empty());
}

TEST_F(Builtins, TitleUpToTheLimitIsSet) {
  const std::string title(shell::kMaxTitleBytes, 'x');
  EXPECT_TRUE(call("window.set_title", {{"title", title}}).ok);
  EXPECT_EQ(window_.title_, title);
}

TEST_F(Builtins, HugeCoordinatesAreClampedNotOverflowed) {
  // 1e300 and -1e300 are clamped to the int limits before the window is asked, rather than
  // converted with overflow.
  EXPECT_TRUE(call("window.monitor_from_point", {{"x", 1e300}, {"y", -1e300}}).ok);
  EXPECT_EQ(window_.asked_at.x, std::numeric_limits<int>::max());
  EXPECT_EQ(window_.asked_at.y, std::numeric_limits<int>::min());
}

TEST_F(Builtins, DialogsAreShownWithCheckedOptionsAndOnlyTheSuggestionsLastComponent) {
  app_.dialogs_.answers.push_back(shell::PickedLocation{true, "/home/w/x.md", ""});
  const struct {
    const char* name;
    Json options;
    const char* shown;
  } cases[] = {
      {"dialog.save", {{"defaultPath", "../../x.md"}}, "save:x.md"},
      {"dialog.save", {{"defaultPath", "~/notes/"}}, "save:notes"},
      {"dialog.open", {{"directory", true}, {"title", "Pick"}}, "folder:Pick"},
      {"dialog.open", {{"filters", {{{"name", "Docs"}, {"extensions", {"md", "txt"}}}}}}, "open:Docs:md:txt"},
      {"dialog.open", Json::object(), "open:All files:*"},
  };
  std::vector<std::string> want;
  for (const auto& c : cases) {
    const Answer a = call(c.name, {{"options", c.options}});
    EXPECT_TRUE(a.ok) << c.name << " " << a.value;
    want.push_back(c.shown);
  }
  EXPECT_EQ(app_.dialogs_.shown, want);
  // Five dialog calls, five spawned tasks: each dialog runs off the main loop.
  EXPECT_EQ(app_.spawned(), 5) << "each dialog waits on a dialog task, never on the main loop";
}

TEST_F(Builtins, EventsReachOnlyThisWindowsListeners) {
  EXPECT_TRUE(call("event.emit", {{"event", "a"}, {"payload", {1, 2}}}).ok);
  EXPECT_TRUE(call("event.emit_to", {{"event", "b"}, {"target", "main"}}).ok);
  EXPECT_TRUE(call("event.emit_to", {{"event", "c"}, {"target", {{"label", "main"}}}}).ok);
  // Targeting any label but this window's is answered ok yet emits nothing, so only three of the
  // four events arrive.
  EXPECT_TRUE(call("event.emit_to", {{"event", "d"}, {"target", "other"}}).ok);
  const auto emitted = app_.emitted();
  ASSERT_EQ(emitted.size(), 3u);
  EXPECT_EQ(emitted[0].payload, Json({1, 2}));
  EXPECT_EQ(emitted[1].event, "b");
  EXPECT_EQ(emitted[2].event, "c");
}

TEST_F(Builtins, FailuresInsideAHandlerBecomeRefusals) {
  // An exception from the window becomes a refusal carrying its text. With no window, the handler
  // refuses with its own text instead of failing.
  window_.broken = true;
  EXPECT_EQ(call("window.title").value, "the window state is unreadable");
  EXPECT_EQ(call("window.title", {}, /*with_window=*/false).value, "the window is gone");
}

// ---------------------------------------------------------------- the one table

TEST(BuiltinTable, TheAllowListIsItsGrantedRows) {
  std::set<std::string> granted, listed;
  for (const auto& b : shell::builtins())
    if (b.granted != shell::Granted::No) granted.insert(b.name());
  for (const auto& g : shell::allow_list()) listed.insert(g.command);
  EXPECT_EQ(listed, granted);
  // The sets are compared first. A duplicate in the allow-list collapses in the set, so the size
  // check catches it.
  EXPECT_EQ(listed.size(), shell::allow_list().size()) << "each command granted once";
}

TEST(BuiltinTable, ThePageApiOffersEveryCommandOfTheTable) {
  std::string scripts;
  for (const auto& s : shell::page_api_scripts()) scripts += s;
  for (const auto& b : shell::builtins()) {
    // Listening goes through the bridge's own listener table.
    if (b.group == "event" && (b.command == "listen" || b.command == "unlisten")) continue;
    // A command counts as offered if its full shell name appears quoted, or if both its group call
    // and its quoted command name appear somewhere in the scripts.
    const bool by_name = scripts.find("'shell:" + b.name() + "'") != std::string::npos;
    const bool in_group = scripts.find("group('" + std::string(b.group) + "'") != std::string::npos &&
                          scripts.find("'" + std::string(b.command) + "'") != std::string::npos;
    EXPECT_TRUE(by_name || in_group) << b.name();
  }
  // Two exact script lines are checked, including the default empty options object of the message
  // dialog.
  EXPECT_NE(scripts.find("readText: () => S.invoke('shell:clipboard.read_text', {})"), std::string::npos);
  EXPECT_NE(scripts.find("message: (message, options = {}) => S.invoke('shell:dialog.message', { message, options })"),
            std::string::npos);
}

// The README's sentence, rebuilt from the table: groups none of whose
// granted commands is provided are named whole, the rest command by command.
std::string unprovided_sentence() {
  // Builds the sentence in group order. A group whose granted commands all lack a provider is held
  // for a combined phrase, and a marker keeps its place. A group with some of them provided lists
  // its missing commands, joined with commas. Items are joined with "; " and the sentence ends
  // with a full stop.
  std::vector<std::string> whole, parts;
  for (const auto& g : shell::builtin_groups()) {
    std::vector<std::string> missing;
    bool any_provided = false;
    for (const auto& b : shell::builtins()) {
      // Rows that are not granted never appear in the sentence, provided or not.
      if (b.group != g.name || b.granted == shell::Granted::No) continue;
      if (b.provided()) any_provided = true;
      else missing.push_back("`" + b.name() + "`");
    }
    // A group with every granted command provided adds nothing.
    if (missing.empty()) continue;
    if (!any_provided) {
      whole.push_back("`" + std::string(g.name) + "`");
      parts.push_back("@WHOLE@");
      continue;
    }
    std::string joined;
    for (const auto& m : missing) joined += (joined.empty() ? "" : ", ") + m;
    parts.push_back(joined);
  }
  std::string groups;
  for (std::size_t i = 0; i < whole.size(); ++i)
    groups += (i == 0 ? "" : i + 1 == whole.size() ? " and " : ", ") + whole[i];
  std::string out;
  bool whole_done = false;
  for (const auto& p : parts) {
    // All groups with nothing provided are named together, at the first such group's place; later
    // markers are skipped.
    if (p == "@WHOLE@") {
      if (whole_done) continue;
      whole_done = true;
      out += (out.empty() ? "" : "; ") + std::string("every command of the ") + groups + " groups";
    } else {
      out += (out.empty() ? "" : "; ") + p;
    }
  }
  return out + ".";
}

std::string squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Runs of spaces and newlines collapse to one space, and leading ones are dropped, so "a\n  b"
    // becomes "a b". Other whitespace such as tabs is kept.
    if (c == ' ' || c == '\n') {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

TEST(BuiltinTable, TheReadmeListsExactlyTheGrantedCommandsThisShellDoesNotProvide) {
  std::ifstream in(std::string(QUORLIN_SOURCE_DIR) + "/README.md");
  std::stringstream s;
  s << in.rdbuf();
  // The README is squeezed so line wrapping in it does not break the comparison.
  const std::string readme = squeezed(s.str());
  const std::string lead = "each answers a refusal that names it: ";
  const auto at = readme.find(lead);
  // The lead text must appear in the README, or the offset below would be meaningless.
  ASSERT_NE(at, std::string::npos);
  const std::string want = unprovided_sentence();
  // Compares only as many characters as the rebuilt sentence has, starting right after the lead.
  EXPECT_EQ(readme.substr(at + lead.size(), want.size()), want);
  // Pins the combined phrase, so a change to the table's providers shows up here as well.
  EXPECT_NE(want.find("`image`, `menu`, `path`, `resources`, `tray` and `webview`"), std::string::npos) << want;
}

// ---------------------------------------------------------------- pure helpers

TEST(Accelerators, TextsBecomeKeysAndModifiers) {
  using A = shell::Accelerator;
  const struct {
    const char* text;
    std::optional<A> want;
  } cases[] = {
      {"CmdOrCtrl+N", A{A::Primary, "n", {}}},
      {"CmdOrCtrl+Shift+Z", A{A::Primary | A::Shift, "z", {}}},
      {"Alt+x", A{A::Alt, "x", {}}},
      {"CmdOrCtrl+Plus", A{A::Primary, "plus", {"equal", "KP_Add"}}},
      {"CmdOrCtrl++", A{A::Primary, "plus", {"equal", "KP_Add"}}},
      {"CmdOrCtrl+Minus", A{A::Primary, "minus", {"KP_Subtract"}}},
      {"CmdOrCtrl+0", A{A::Primary, "0", {"KP_0"}}},
      {"Q", A{0, "q", {}}},
      {"", std::nullopt},
      {"Hyper+N", std::nullopt},
      {"CmdOrCtrl+F13", std::nullopt},
      {"CmdOrCtrl+", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::parse_accelerator(c.text), c.want) << c.text;
}

TEST(SuggestedFileName, OnlyTheLastComponentAndNeverAHiddenName) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Draft one.md", "Draft one.md"}, {"../../x", "x"},    {"~/x.txt", "x.txt"}, {"/etc/passwd", "passwd"},
      {"a/b/", "b"},                    {"..", ""},          {"./", ""},           {"", ""},
      {"......x.md", "x.md"},           {".bashrc", "bashrc"}, {"a/.profile", "profile"}, {"..x y.md", "x y.md"},
      {"...", ""},                      {"x.tar.gz", "x.tar.gz"},
  };
  for (const auto& c : cases) EXPECT_EQ(common::suggested_file_name(c.in), c.out) << c.in;
}

TEST(SuggestedFileName, NoControlOrBidirectionalControlAndTheExtensionKept) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded NULs in the std::string; a plain literal would end at the
  // first one.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"Invoice\u202Efdp.exe.md", "Invoicefdp.exe.md"},  // right-to-left override
      {"a\u2066b\u2067c\u2068d\u2069e\u202Af\u202Bg\u202Ch\u202Di.md", "abcdefghi.md"},
      {"\u200Ea\u200Fb\u061C.txt", "ab.txt"},
      {"Tab\tbell\aesc\x1b del\x7f.md", "Tabbellesc del.md"},
      {"c1\u0080\u0085\u009F.md", "c1.md"},
      {"\0x\0.md"s, "x.md"},
      {"a\x1b/b.md", "b.md"},  // the controls go before the last component is taken
      {"\u00A0\u00E9\u2067\u20AC.md", "\u00A0\u00E9\u20AC.md"},  // neighbours of the controls stay
      {"\u202E", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(common::suggested_file_name(c.in), c.out) << c.in;
}

TEST(SaveFolders, EachKindOpensWhereItWasLastSavedElseInTheFallback) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("quorlin-save-folders-" + std::to_string(::getpid()));
  // Clears anything left by an earlier run that had the same process id.
  fs::remove_all(root);
  fs::create_directories(root / "exports");
  fs::create_directories(root / "backups");
  const fs::path documents = root / "Documents";
  shell::SaveFolders folders;
  // With nothing saved, the fallback comes back even though that folder does not exist.
  EXPECT_EQ(folders.folder_for("Draft one.md", documents), documents) << "nothing saved yet";

  folders.saved("Draft one.md", root / "exports" / "renamed.markdown");
  folders.saved("quorlin-library.json", root / "backups" / "quorlin-library.json");
  const struct {
    const char* name;
    fs::path want;
  } cases[] = {
      {"Another title.md", root / "exports"},        // the kind is the suggested name's, not the typed one's
      {"LOUD.MD", root / "exports"},                 // in any case
      {"Draft one.txt", documents},                  // text is a kind of its own
      {"quorlin-library.json", root / "backups"},
      {"quorlin-settings.json", documents},          // the settings file is not the backup
      {"notes", documents},
  };
  for (const auto& c : cases) EXPECT_EQ(folders.folder_for(c.name, documents), c.want) << c.name;

  fs::remove_all(root / "exports");
  // A remembered folder that no longer exists falls back rather than being returned.
  EXPECT_EQ(folders.folder_for("Draft one.md", documents), documents) << "a folder gone since is passed over";
  fs::remove_all(root);
}

TEST(PagePolicy, NoneUnlessTheContextAsksAndThenItCarriesTheHashes) {
  auto ctx = config::build_app_context({}, "'sha256-abc'");
  // No policy is produced unless the context's csp flag is set.
  EXPECT_FALSE(shell::content_security_policy(ctx).has_value());
  ctx.security.csp = true;
  ctx.page_hashes = {"'sha256-page'"};
  const auto policy = shell::content_security_policy(ctx);
  ASSERT_TRUE(policy.has_value());
  // script-src lists the hash given to the context first, then the page hashes in order.
  EXPECT_NE(policy->find("script-src 'self' blob: 'sha256-abc' 'sha256-page'"), std::string::npos) << *policy;
  // The meta tag goes right after the opening head tag, with double quotes in the policy escaped
  // as &quot;.
  EXPECT_EQ(shell::with_policy_meta("<html><head><title>t</title>", "a \"b\""),
            "<html><head><meta http-equiv=\"Content-Security-Policy\" content=\"a &quot;b&quot;\"><title>t</title>");
}

}  // namespace
