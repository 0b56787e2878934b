#include "config/app_context.h"

#include <algorithm>
#include <set>

namespace config {
namespace {

// The built-in command groups of the shell with their default sets. The
// core group bundles the defaults of the nine built-in groups.
std::vector<PermissionManifest> manifests() {
  auto all = [](std::vector<std::string> c) { return PermissionManifest{"", c, c}; };
  std::vector<PermissionManifest> m;
  auto add = [&](std::string group, PermissionManifest pm) {
    pm.group = std::move(group);
    m.push_back(std::move(pm));
  };
  add("app", all({"name", "version", "identifier", "bundle_type", "shell_version", "supports_multiple_windows",
                  "register_listener", "remove_listener"}));
  add("event", all({"listen", "unlisten", "emit", "emit_to"}));
  add("image", all({"new", "from_bytes", "from_path", "rgba", "size"}));
  add("menu", all({"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
                   "create_default", "set_as_app_menu", "set_as_window_menu", "set_as_windows_menu",
                   "set_as_help_menu", "text", "set_text", "is_enabled", "set_enabled", "is_checked", "set_checked",
                   "set_accelerator", "set_icon"}));
  add("path", all({"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
                   "is_absolute"}));
  add("resources", all({"close"}));
  add("tray", all({"new", "get_by_id", "remove_by_id", "set_icon", "set_icon_as_template",
                   "set_icon_with_template_flag", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
                   "set_title", "set_tooltip", "set_visible"}));
  add("webview", all({"get_all_webviews", "webview_position", "webview_size", "toggle_devtools"}));
  {
    std::vector<std::string> defaults = {
        "get_all_windows", "title",          "theme",          "scale_factor",    "inner_position",
        "outer_position",  "inner_size",     "outer_size",     "current_monitor", "primary_monitor",
        "monitor_from_point", "available_monitors", "cursor_position", "is_fullscreen", "is_minimized",
        "is_maximized",    "is_focused",     "is_decorated",   "is_resizable",    "is_maximizable",
        "is_minimizable",  "is_closable",    "is_visible",     "is_enabled",      "is_always_on_top",
        "activity_name",   "scene_identifier", "toggle_maximize"};
    std::vector<std::string> commands = defaults;
    for (const char* c : {"set_title", "close", "destroy", "minimize", "maximize", "show", "hide", "set_size",
                          "set_position", "set_fullscreen", "set_focus", "start_dragging", "set_always_on_top",
                          "set_decorations", "set_resizable", "center"})
      commands.emplace_back(c);
    add("window", PermissionManifest{"", commands, defaults});
  }
  add("core", PermissionManifest{"", {}, {"app", "event", "image", "menu", "path", "resources", "tray", "webview",
                                          "window"}});
  add("clipboard", PermissionManifest{"", {"write_text", "read_text", "write_html", "clear"}, {}});
  add("dialog", PermissionManifest{"", {"open", "save", "message", "ask", "confirm"}, {}});
  return m;
}

// The grants: the core bundle's defaults plus four single commands.
std::vector<Grant> resolve_allow_list(const std::vector<PermissionManifest>& m) {
  auto find = [&](const std::string& g) -> const PermissionManifest& {
    return *std::find_if(m.begin(), m.end(), [&](const auto& pm) { return pm.group == g; });
  };
  std::vector<std::string> commands;
  for (const auto& group : find("core").defaults)
    for (const auto& c : find(group).defaults) commands.push_back(group + "." + c);
  for (const char* single : {"window.set_title", "dialog.open", "dialog.save", "clipboard.write_text"})
    commands.emplace_back(single);
  std::vector<Grant> grants;
  std::set<std::string> seen;
  for (auto& c : commands)
    if (seen.insert(c).second) grants.push_back(Grant{c, {"main"}, {}, true});
  return grants;
}

// 32x32 RGBA: a rounded tile with a pen stroke, drawn from arithmetic so
// nothing is read from disk.
Icon make_icon() {
  Icon icon{32, 32, std::vector<std::uint8_t>(32 * 32 * 4)};
  for (unsigned y = 0; y < 32; ++y) {
    for (unsigned x = 0; x < 32; ++x) {
      std::uint8_t* px = &icon.rgba[(y * 32 + x) * 4];
      const int cx = x < 4 ? 4 - x : (x > 27 ? x - 27 : 0);
      const int cy = y < 4 ? 4 - y : (y > 27 ? y - 27 : 0);
      const bool inside = cx * cx + cy * cy <= 16;
      const bool stroke = (x >= 9 && x <= 22 && (y == 10 || y == 11 || y == 15 || y == 16)) ||
                          (x >= 9 && x <= 17 && (y == 20 || y == 21));
      px[0] = stroke ? 250 : 38;
      px[1] = stroke ? 250 : 84;
      px[2] = stroke ? 245 : 124;
      px[3] = inside ? 255 : 0;
    }
  }
  return icon;
}

}  // namespace

std::vector<std::string> page_api_scripts();  // page_api_scripts.cpp

AppContext build_app_context(const ResourceTable& resources, std::string_view adapter_hash) {
  AppContext ctx;
  ctx.identity = Identity{"quorlin", "quorlin", "1.2.1", 1, 2, 1,
                          "quorlin \u2014 offline article writing with Clear and Essay profiles", {}, "app.quorlin.writer"};
  WindowConfig& w = ctx.window;
  w.label = "main";
  w.page = "index.html";
  w.title = "quorlin";
  w.width = 1180;
  w.height = 760;
  w.min_width = 360;
  w.min_height = 480;
  ctx.script_hash = std::string(adapter_hash);
  ctx.page_scripts = page_api_scripts();
  ctx.icon = make_icon();
  ctx.manifests = manifests();
  ctx.allow_list = resolve_allow_list(ctx.manifests);
  ctx.resources = resources;
  return ctx;
}

}  // namespace config
