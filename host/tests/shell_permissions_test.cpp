/*
 * Checks the shell's command allow-list, the gate that applies it, and the application context
 * built with a placeholder adapter hash. The first test pins the list's shape: its size, one grant
 * per command, each bound to the main window with no webviews and local content only, and a count
 * of grants per command prefix. The second drives check_builtin through combinations of command,
 * window and origin. The third compares the context's identity, window, icon and security fields
 * against fixed values.
 */
#include <gtest/gtest.h>

#include <set>

#include "config/app_context.h"
#include "shell/page_api_scripts.h"
#include "shell/permissions.h"

namespace {

// Builds the context from an empty first argument and a placeholder hash, so each test gets its
// own fresh value.
config::AppContext context() { return config::build_app_context({}, "'sha256-x'"); }

TEST(AllowList, HoldsNinetySixGrantsForTheMainWindowAndLocalContentOnly) {
  const auto& list = shell::allow_list();
  // ASSERT rather than EXPECT, so a wrong count stops the test before the per-grant loop runs.
  ASSERT_EQ(list.size(), 96u);
  std::map<std::string, int> per_group;
  std::set<std::string> names;
  for (const auto& g : list) {
    EXPECT_EQ(g.windows, std::vector<std::string>{"main"});
    EXPECT_TRUE(g.webviews.empty());
    EXPECT_TRUE(g.local_only);
    // insert reports false in .second for a command already seen, so a duplicate grant fails here
    // and names the command.
    EXPECT_TRUE(names.insert(g.command).second) << g.command;
    // The group is the text before the first dot; for a command with no dot, find returns npos and
    // substr keeps the whole name.
    ++per_group[g.command.substr(0, g.command.find('.'))];
  }
  // These counts add up to 96, matching the size asserted above.
  const std::map<std::string, int> expected = {{"app", 8},  {"event", 4},     {"image", 5},
                                               {"menu", 22}, {"path", 8},     {"resources", 1},
                                               {"tray", 12}, {"webview", 4},  {"window", 29},
                                               {"clipboard", 1}, {"dialog", 2}};
  EXPECT_EQ(per_group, expected);
  EXPECT_EQ(shell::permission_manifests().size(), 12u);
}

TEST(AllowList, GateDecidesByCommandWindowAndOrigin) {
  struct Case {
    const char* command;
    const char* window;
    bool local;
    bool allowed;
  } cases[] = {
      {"window.set_title", "main", true, true},
      {"clipboard.write_text", "main", true, true},
      {"dialog.open", "main", true, true},
      {"event.listen", "main", true, true},
      {"clipboard.read_text", "main", true, false},  // not listed
      {"window.close", "main", true, false},         // not listed
      {"quorlin_load", "main", true, false},         // the system's commands never reach the gate
      {"window.set_title", "other", true, false},    // wrong window
      {"window.set_title", "main", false, false},    // remote origin
  };
  for (const auto& c : cases) {
    // The refusal is an optional message; having no value means the call is allowed.
    auto refusal = shell::check_builtin(c.command, {c.window, c.local});
    EXPECT_EQ(!refusal.has_value(), c.allowed) << c.command << " " << c.window << " " << c.local;
    if (refusal) {
      // Each refusal message has to name the command it refused.
      EXPECT_NE(refusal->find(c.command), std::string::npos);
    }
  }
}

TEST(AppContext, IdentityAndWindow) {
  const auto ctx = context();
  EXPECT_EQ(ctx.identity.product_name, "quorlin");
  EXPECT_EQ(ctx.identity.version, "1.2.1");
  EXPECT_EQ(ctx.identity.description, "quorlin \xE2\x80\x94 offline article writing with Clear and Essay profiles");
  EXPECT_EQ(ctx.window.label, "main");
  EXPECT_EQ(ctx.window.title, "quorlin");
  EXPECT_EQ(ctx.window.width, 1180);
  EXPECT_EQ(ctx.window.height, 760);
  EXPECT_EQ(ctx.window.min_width, 360);
  EXPECT_EQ(ctx.window.min_height, 480);
  EXPECT_FALSE(ctx.window.has_max_size);
  EXPECT_FALSE(ctx.window.zoom_hotkeys_enabled);
  // RGBA uses four bytes per pixel, so 4096 bytes hold 1024 pixels.
  EXPECT_EQ(ctx.icon.rgba.size(), 4096u);
  EXPECT_EQ(shell::page_api_scripts().size(), 3u);
  EXPECT_FALSE(ctx.security.csp);
}

}  // namespace
