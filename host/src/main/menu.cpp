/*
 * Builds the native menu bar and answers its events. build_menu lays out the app, File, Edit, View
 * and Help submenus, whose own items carry the ids that later reach MenuEventHandler. The handler
 * steps the page zoom through zoom_levels, sets it to 100 or 200 for the reset and 200 ids, and
 * forwards every other id to the page as an event.
 */
#include "main/menu.h"

#include <cstdio>

namespace host {

using shell::MenuItem;
using Kind = shell::MenuItem::Kind;

shell::Menu build_menu(shell::App&) {
  auto own = [](std::string id, std::string text, std::string accel = "") {
    return MenuItem{Kind::Own, std::move(id), std::move(text), std::move(accel), true};
  };
  // Standard items carry no id; their text stays empty unless given, as for Close.
  auto standard = [](Kind kind, std::string text = "") { return MenuItem{kind, "", std::move(text), "", true}; };
  const MenuItem separator = standard(Kind::Separator);

  shell::Submenu file{"File", true,
                      {own("new", "New", "CmdOrCtrl+N"), own("open", "Open\u2026", "CmdOrCtrl+O"),
                       own("save-as", "Save As\u2026", "CmdOrCtrl+S"), separator, standard(Kind::CloseWindow, "Close")}};
  shell::Submenu edit{"Edit", true,
                      {standard(Kind::Undo), standard(Kind::Redo), separator, standard(Kind::Cut),
                       standard(Kind::Copy), standard(Kind::Paste), standard(Kind::SelectAll), separator,
                       own("find", "Find in Document", "CmdOrCtrl+F")}};
  shell::Submenu view{"View", true,
                      {own("view-write", "Write Mode"), own("view-review", "Review Mode"), separator,
                       own("font-inc", "Increase Font Size"), own("font-dec", "Decrease Font Size"), separator,
                       own("zoom-in", "Zoom In", "CmdOrCtrl+Plus"), own("zoom-out", "Zoom Out", "CmdOrCtrl+Minus"),
                       own("zoom-reset", "Actual Size (100%)", "CmdOrCtrl+0"), own("zoom-200", "Zoom to 200%"),
                       separator, own("theme-system", "System Appearance"), own("theme-light", "Light Appearance"),
                       own("theme-dark", "Dark Appearance")}};
  shell::Submenu help{"Help", true, {standard(Kind::About)}};
  shell::Submenu app_menu{"quorlin", true, {standard(Kind::About), separator, standard(Kind::Quit)}};
  return shell::Menu{{app_menu, file, edit, view, help}};
}

void MenuEventHandler::operator()(shell::App& app, const std::string& id) {
  shell::Window* window = app.window("main");
  if (!window) return;
  std::uint32_t& current = *zoom_percent_;
  std::uint32_t next;
  if (id == "zoom-in") {
    // Starts at 200 so that a level at or above the top stays at 200; otherwise the first level
    // above the current one wins, e.g. 100 gives 110 and 95 gives 100.
    next = 200;
    for (auto level : zoom_levels)
      if (level > current) {
        next = level;
        break;
      }
  } else if (id == "zoom-out") {
    // Starts at 50 and keeps the last level below the current one, the nearest lower step: 100
    // gives 90, 67 gives 50, and 50 stays at 50.
    next = 50;
    for (auto level : zoom_levels)
      if (level < current) next = level;
  } else if (id == "zoom-reset") {
    next = 100;
  } else if (id == "zoom-200") {
    next = 200;
  } else if (id.empty()) {
    // The menu closed with no item chosen: the page gives the focus back.
    app.emit("quorlin-menu-closed", nullptr);
    return;
  } else {
    app.emit("quorlin-menu", id);
    return;
  }
  std::string error;
  // The level is stored only once the window has taken the zoom, so after a failed set the next
  // step is still counted from the old level.
  if (window->set_zoom(static_cast<double>(next) / 100.0, error)) {
    current = next;
  } else {
    std::fprintf(stderr, "Page zoom failed: %s\n", error.c_str());
  }
}

}  // namespace host
