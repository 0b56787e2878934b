// The native menu as build_menu builds it, and the menu-event handler: the
// zoom steps handled natively, every other id forwarded to the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/menu.h"
#include "support/fake_shell.h"

namespace {

using Kind = shell::MenuItem::Kind;

// One expected menu item. For the kinds the platform provides, id and accelerator stay empty, and
// of those only Close carries a text.
struct Row {
  Kind kind;
  std::string id, text, accelerator;
};

TEST(Menu, StructureInDisplayOrder) {
  fake::FakeApp app;
  const shell::Menu menu = host::build_menu(app);
  // One separator row, reused wherever the builder puts a separator; all its strings are empty.
  const Row sep{Kind::Separator, "", "", ""};
  // Each submenu title is paired with its items in display order. The About kind appears twice, as
  // the first item of the first submenu and again alone under Help.
  const std::vector<std::pair<std::string, std::vector<Row>>> expected = {
      {"quorlin", {{Kind::About, "", "", ""}, sep, {Kind::Quit, "", "", ""}}},
      {"File",
       {{Kind::Own, "new", "New", "CmdOrCtrl+N"},
        {Kind::Own, "open", "Open\u2026", "CmdOrCtrl+O"},
        {Kind::Own, "save-as", "Save As\u2026", "CmdOrCtrl+S"},
        sep,
        {Kind::CloseWindow, "", "Close", ""}}},
      {"Edit",
       {{Kind::Undo, "", "", ""},
        {Kind::Redo, "", "", ""},
        sep,
        {Kind::Cut, "", "", ""},
        {Kind::Copy, "", "", ""},
        {Kind::Paste, "", "", ""},
        {Kind::SelectAll, "", "", ""},
        sep,
        {Kind::Own, "find", "Find in Document", "CmdOrCtrl+F"}}},
      {"View",
       {{Kind::Own, "view-write", "Write Mode", ""},
        {Kind::Own, "view-review", "Review Mode", ""},
        sep,
        {Kind::Own, "font-inc", "Increase Font Size", ""},
        {Kind::Own, "font-dec", "Decrease Font Size", ""},
        sep,
        {Kind::Own, "zoom-in", "Zoom In", "CmdOrCtrl+Plus"},
        {Kind::Own, "zoom-out", "Zoom Out", "CmdOrCtrl+Minus"},
        {Kind::Own, "zoom-reset", "Actual Size (100%)", "CmdOrCtrl+0"},
        {Kind::Own, "zoom-200", "Zoom to 200%", ""},
        sep,
        {Kind::Own, "theme-system", "System Appearance", ""},
        {Kind::Own, "theme-light", "Light Appearance", ""},
        {Kind::Own, "theme-dark", "Dark Appearance", ""}}},
      {"Help", {{Kind::About, "", "", ""}}},
  };
  // ASSERT rather than EXPECT: the loop indexes menu.submenus by the expected count and would read
  // past a shorter vector.
  ASSERT_EQ(menu.submenus.size(), expected.size());
  std::vector<std::string> ids;
  for (std::size_t s = 0; s < expected.size(); ++s) {
    const auto& sub = menu.submenus[s];
    EXPECT_EQ(sub.title, expected[s].first);
    EXPECT_TRUE(sub.enabled) << sub.title;
    // Stops this submenu on a count mismatch for the same reason, since items are indexed by
    // position below.
    ASSERT_EQ(sub.items.size(), expected[s].second.size()) << sub.title;
    for (std::size_t i = 0; i < sub.items.size(); ++i) {
      const auto& item = sub.items[i];
      const auto& want = expected[s].second[i];
      // Labels a failure with the title and a 1-based position, so the Close item reports as "File
      // #5".
      const std::string where = sub.title + " #" + std::to_string(i + 1);
      EXPECT_EQ(item.kind, want.kind) << where;
      EXPECT_EQ(item.id, want.id) << where;
      EXPECT_EQ(item.text, want.text) << where;
      EXPECT_EQ(item.accelerator, want.accelerator) << where;
      // Every item and every submenu must be enabled; nothing here is greyed out.
      EXPECT_TRUE(item.enabled) << where;
      // Collects the Own ids in order, so the check after the loop catches a duplicated or
      // reordered id even if the table above had the same mistake.
      if (item.kind == Kind::Own) ids.push_back(item.id);
    }
  }
  // The ellipsis is the one character U+2026, not three full stops.
  EXPECT_EQ(menu.submenus[1].items[1].text, "Open\xE2\x80\xA6");
  // The fifteen ids the page can receive or the handler keeps. Zoom-in, zoom-out, zoom-reset and
  // zoom-200 are the ones handled natively.
  EXPECT_EQ(ids, (std::vector<std::string>{"new", "open", "save-as", "find", "view-write", "view-review", "font-inc",
                                           "font-dec", "zoom-in", "zoom-out", "zoom-reset", "zoom-200",
                                           "theme-system", "theme-light", "theme-dark"}));
}

// Runs ids through one handler; answers the zoom percent after each.
std::vector<std::uint32_t> zoom_after(fake::FakeApp& app, host::MenuEventHandler& handler,
                                      const std::vector<std::string>& ids) {
  // The handler is taken by reference, so its level carries from one id to the next, and across
  // calls on the same handler.
  std::vector<std::uint32_t> levels;
  for (const auto& id : ids) {
    handler(app, id);
    levels.push_back(handler.zoom_percent());
  }
  return levels;
}

TEST(Zoom, StepSequencesFromTheStart) {
  using Levels = std::vector<std::uint32_t>;
  const std::vector<std::string> in(6, "zoom-in"), out(5, "zoom-out");
  // The ladder these rows trace is 50, 67, 80, 90, 100, 110, 125, 150, 175, 200. zoom-in stops at
  // 200 and zoom-out at 50; zoom-200 then zoom-out gives 175; 67 then zoom-in gives 80; zoom-reset
  // gives 100 from any level, twice in a row included.
  const struct {
    std::vector<std::string> ids;
    Levels levels;
  } rows[] = {
      {in, {110, 125, 150, 175, 200, 200}},
      {out, {90, 80, 67, 50, 50}},
      {{"zoom-200", "zoom-out"}, {200, 175}},
      {{"zoom-out", "zoom-out", "zoom-out", "zoom-in"}, {90, 80, 67, 80}},
      {{"zoom-in", "zoom-in", "zoom-reset"}, {110, 125, 100}},
      {{"zoom-out", "zoom-out", "zoom-out", "zoom-out", "zoom-reset", "zoom-reset"}, {90, 80, 67, 50, 100, 100}},
  };
  for (const auto& row : rows) {
    // A fresh app and handler for each row, so each sequence starts at 100 and the window's zoom
    // list holds only this row's calls.
    fake::FakeApp app;
    host::MenuEventHandler handler;
    EXPECT_EQ(handler.zoom_percent(), 100u);
    EXPECT_EQ(zoom_after(app, handler, row.ids), row.levels) << testing::PrintToString(row.ids);
    // The web view was asked every time, the ends included, with level / 100.
    ASSERT_EQ(app.main_window.zooms.size(), row.levels.size());
    for (std::size_t i = 0; i < row.levels.size(); ++i)
      EXPECT_DOUBLE_EQ(app.main_window.zooms[i], row.levels[i] / 100.0);
    // The zoom ids are handled entirely natively; none is emitted to the page.
    EXPECT_TRUE(app.emitted().empty()) << "zoom ids never reach the page";
  }
}

TEST(Zoom, AFailedZoomKeepsTheLevelAndReportsOnStandardError) {
  fake::FakeApp app;
  host::MenuEventHandler handler;
  zoom_after(app, handler, {"zoom-in"});  // 110
  // Setting fail makes the fake window's zoom report this text; resetting it lets zooms succeed
  // again.
  app.main_window.fail = "the view refused the zoom";
  // Both streams are captured so the test can show the message goes only to standard error.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  handler(app, "zoom-200");
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  // The level stays 110 rather than 200, so the next zoom-in steps from 110 to 125, as the last
  // check shows.
  EXPECT_EQ(handler.zoom_percent(), 110u);
  EXPECT_EQ(err, "Page zoom failed: the view refused the zoom\n");
  EXPECT_EQ(out, "");
  app.main_window.fail.reset();
  EXPECT_EQ(zoom_after(app, handler, {"zoom-in"}), std::vector<std::uint32_t>{125});
}

TEST(Zoom, CopiesOfTheHandlerShareOneLevel) {
  // The shell keeps its own copy of the handler it was given.
  fake::FakeApp app;
  host::MenuEventHandler original;
  // A copy made before any zoom. A step through the copy must be visible through the original, so
  // the level cannot live in a per-copy field.
  host::MenuEventHandler installed = original;
  installed(app, "zoom-in");
  EXPECT_EQ(original.zoom_percent(), 110u);
}

TEST(MenuEvents, OtherIdsGoToThePageAsTheirJsonString) {
  fake::FakeApp app;
  host::MenuEventHandler handler;
  // Everything but the exact zoom ids is forwarded. That includes "about", a differently cased
  // "Zoom-In" and "zoom-in " with a trailing space, so matching is exact and case-sensitive.
  const std::vector<std::string> ids = {"new",       "open",         "save-as",     "find",      "view-write",
                                        "view-review", "font-inc",   "font-dec",    "theme-system", "theme-light",
                                        "theme-dark", "about",       "Zoom-In",     "zoom-in "};
  for (const auto& id : ids) handler(app, id);
  const auto emitted = app.emitted();
  ASSERT_EQ(emitted.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(emitted[i].event, "quorlin-menu");
    // Payloads are compared as dumped JSON, so each must be the id as a JSON string, not an object
    // or a raw text.
    EXPECT_EQ(emitted[i].payload.dump(), shell::Json(ids[i]).dump());
  }
  // The near-miss zoom ids neither changed the level nor reached the web view.
  EXPECT_EQ(handler.zoom_percent(), 100u);
  EXPECT_TRUE(app.main_window.zooms.empty());
}

TEST(MenuEvents, AMenuClosedWithNoItemChosenIsTold) {
  fake::FakeApp app;
  host::MenuEventHandler handler;
  // An empty id means no item was chosen: it becomes a separate closed event with a null payload,
  // not a forwarded empty string.
  handler(app, "");
  const auto emitted = app.emitted();
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted[0].event, "quorlin-menu-closed");
  EXPECT_TRUE(emitted[0].payload.is_null());
  EXPECT_TRUE(app.main_window.zooms.empty());
}

TEST(MenuEvents, NothingHappensWithoutTheMainWindow) {
  fake::FakeApp app;
  // Without a main window every id is dropped, the zoom ids too, so the level stays 100 rather
  // than moving with no view to apply it.
  app.has_window = false;
  host::MenuEventHandler handler;
  for (const char* id : {"find", "zoom-in", "zoom-200", "new"}) handler(app, id);
  EXPECT_TRUE(app.emitted().empty());
  EXPECT_TRUE(app.main_window.zooms.empty());
  EXPECT_EQ(handler.zoom_percent(), 100u);

  // A window with another label is not the main window either.
  app.has_window = true;
  // The window is found but its label differs, and it is treated exactly as if absent.
  app.main_window.label_ = "other";
  handler(app, "zoom-in");
  handler(app, "new");
  EXPECT_TRUE(app.emitted().empty());
  EXPECT_EQ(handler.zoom_percent(), 100u);
}

TEST(MenuEvents, AFailedForwardIsSilent) {
  fake::FakeApp app;
  // Unlike a failed zoom, a failed emit prints nothing to standard error and leaves the level
  // alone.
  app.emit_fails = true;
  host::MenuEventHandler handler;
  testing::internal::CaptureStderr();
  handler(app, "find");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(handler.zoom_percent(), 100u);
}

}  // namespace
