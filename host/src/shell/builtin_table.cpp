/*
 * Lists every built-in command the page may name, grouped, each with its grant and either its
 * handler or nullptr. Rows of the clipboard and dialog groups also carry a JavaScript parameter
 * list. Four rows are granted singly: window.set_title, clipboard.write_text, dialog.open and
 * dialog.save. The commands that would move, resize, show, hide or close the window are never
 * granted. find_builtin looks rows up by exact group and command; builtins and builtin_groups
 * expose the static arrays.
 */
#include "shell/builtin_table.h"

#include <array>

#include "config/app_context.h"
#include "shell/builtin_handlers.h"

namespace shell {
namespace {

using namespace builtin;
using Flag = WindowState::Flag;

// Short aliases keep each row on one line: D means granted by the group's default permission set,
// S means a single grant of its own, and N means never granted.
constexpr auto D = Granted::ByDefault;
constexpr auto S = Granted::Single;
constexpr auto N = Granted::No;

// The size must match the entries: an extra entry fails to compile, and a missing one would leave
// a value-initialized group with an empty name and service false.
constexpr std::array<BuiltinGroup, 11> kGroups{{
    {"app", false},
    {"event", false},
    {"image", false},
    {"menu", false},
    {"path", false},
    {"resources", false},
    {"tray", false},
    {"webview", false},
    {"window", false},
    {"clipboard", true},
    {"dialog", true},
}};

// Not provided (no handler): they would read files or change the shell from
// the page. Each answers a refusal that names it.
const Builtin kBuiltins[] = {
    {"app", "name", D, &identity<&config::Identity::product_name>},
    {"app", "version", D, &identity<&config::Identity::version>},
    {"app", "identifier", D, &identity<&config::Identity::identifier>},
    {"app", "bundle_type", D, nullptr},
    {"app", "shell_version", D, &app_shell_version},
    {"app", "supports_multiple_windows", D, &app_multiple_windows},
    {"app", "register_listener", D, nullptr},
    {"app", "remove_listener", D, nullptr},

    // Listening is the bridge's own table; the host only acknowledges it.
    {"event", "listen", D, &nothing},
    {"event", "unlisten", D, &nothing},
    {"event", "emit", D, &event_emit},
    {"event", "emit_to", D, &event_emit_to},

    {"image", "new", D, nullptr},
    {"image", "from_bytes", D, nullptr},
    {"image", "from_path", D, nullptr},
    {"image", "rgba", D, nullptr},
    {"image", "size", D, nullptr},

    {"menu", "new", D, nullptr},
    {"menu", "append", D, nullptr},
    {"menu", "prepend", D, nullptr},
    {"menu", "insert", D, nullptr},
    {"menu", "remove", D, nullptr},
    {"menu", "remove_at", D, nullptr},
    {"menu", "items", D, nullptr},
    {"menu", "get", D, nullptr},
    {"menu", "popup", D, nullptr},
    {"menu", "create_default", D, nullptr},
    {"menu", "set_as_app_menu", D, nullptr},
    {"menu", "set_as_window_menu", D, nullptr},
    {"menu", "set_as_windows_menu", D, nullptr},
    {"menu", "set_as_help_menu", D, nullptr},
    {"menu", "text", D, nullptr},
    {"menu", "set_text", D, nullptr},
    {"menu", "is_enabled", D, nullptr},
    {"menu", "set_enabled", D, nullptr},
    {"menu", "is_checked", D, nullptr},
    {"menu", "set_checked", D, nullptr},
    {"menu", "set_accelerator", D, nullptr},
    {"menu", "set_icon", D, nullptr},

    {"path", "resolve_directory", D, nullptr},
    {"path", "resolve", D, nullptr},
    {"path", "normalize", D, nullptr},
    {"path", "join", D, nullptr},
    {"path", "dirname", D, nullptr},
    {"path", "extname", D, nullptr},
    {"path", "basename", D, nullptr},
    {"path", "is_absolute", D, nullptr},

    {"resources", "close", D, nullptr},

    {"tray", "new", D, nullptr},
    {"tray", "get_by_id", D, nullptr},
    {"tray", "remove_by_id", D, nullptr},
    {"tray", "set_icon", D, nullptr},
    {"tray", "set_icon_as_template", D, nullptr},
    {"tray", "set_icon_with_template_flag", D, nullptr},
    {"tray", "set_menu", D, nullptr},
    {"tray", "set_show_menu_on_left_click", D, nullptr},
    {"tray", "set_temp_dir_path", D, nullptr},
    {"tray", "set_title", D, nullptr},
    {"tray", "set_tooltip", D, nullptr},
    {"tray", "set_visible", D, nullptr},

    {"webview", "get_all_webviews", D, nullptr},
    {"webview", "webview_position", D, nullptr},
    {"webview", "webview_size", D, nullptr},
    {"webview", "toggle_devtools", D, nullptr},

    {"window", "get_all_windows", D, &window_all},
    {"window", "title", D, &window_title},
    {"window", "theme", D, &window_theme},
    {"window", "scale_factor", D, &window_scale},
    {"window", "inner_position", D, &window_position},
    {"window", "outer_position", D, &window_position},
    {"window", "inner_size", D, &window_inner_size},
    {"window", "outer_size", D, &window_outer_size},
    {"window", "current_monitor", D, &window_current_monitor},
    {"window", "primary_monitor", D, &window_primary_monitor},
    {"window", "monitor_from_point", D, &window_monitor_at},
    {"window", "available_monitors", D, &window_monitors},
    {"window", "cursor_position", D, &window_cursor},
    {"window", "is_fullscreen", D, &window_flag<Flag::Fullscreen>},
    {"window", "is_minimized", D, &window_flag<Flag::Minimized>},
    {"window", "is_maximized", D, &window_flag<Flag::Maximized>},
    {"window", "is_focused", D, &window_flag<Flag::Focused>},
    {"window", "is_decorated", D, &window_flag<Flag::Decorated>},
    {"window", "is_resizable", D, &window_flag<Flag::Resizable>},
    {"window", "is_maximizable", D, &window_yes},
    {"window", "is_minimizable", D, &window_yes},
    {"window", "is_closable", D, &window_yes},
    {"window", "is_visible", D, &window_flag<Flag::Visible>},
    {"window", "is_enabled", D, &window_flag<Flag::Enabled>},
    {"window", "is_always_on_top", D, &window_flag<Flag::AlwaysOnTop>},
    {"window", "activity_name", D, nullptr},
    {"window", "scene_identifier", D, nullptr},
    {"window", "toggle_maximize", D, nullptr},
    {"window", "set_title", S, &window_set_title},
    {"window", "close", N, nullptr},
    {"window", "destroy", N, nullptr},
    {"window", "minimize", N, nullptr},
    {"window", "maximize", N, nullptr},
    {"window", "show", N, nullptr},
    {"window", "hide", N, nullptr},
    {"window", "set_size", N, nullptr},
    {"window", "set_position", N, nullptr},
    {"window", "set_fullscreen", N, nullptr},
    {"window", "set_focus", N, nullptr},
    {"window", "start_dragging", N, nullptr},
    {"window", "set_always_on_top", N, nullptr},
    {"window", "set_decorations", N, nullptr},
    {"window", "set_resizable", N, nullptr},
    {"window", "center", N, nullptr},

    {"clipboard", "write_text", S, &clipboard_write, "text"},
    {"clipboard", "read_text", N, nullptr, ""},
    {"clipboard", "write_html", N, nullptr, "html"},
    {"clipboard", "clear", N, nullptr, ""},

    {"dialog", "open", S, &dialog_open, "options = {}"},
    {"dialog", "save", S, &dialog_save, "options = {}"},
    {"dialog", "message", N, nullptr, "message, options = {}"},
    {"dialog", "ask", N, nullptr, "message, options = {}"},
    {"dialog", "confirm", N, nullptr, "message, options = {}"},
};

}  // namespace

// Both spans view static arrays, so they stay valid for the whole run and keep the table's row
// order.
std::span<const BuiltinGroup> builtin_groups() { return kGroups; }
std::span<const Builtin> builtins() { return kBuiltins; }

// Takes the name without the "shell:" prefix. It splits at the first dot and scans the rows in
// order, so the first matching row wins, and a name with no dot finds nothing. Example:
// "window.inner_position" gives group window and command inner_position, a row whose handler is
// window_position.
const Builtin* find_builtin(std::string_view name) {
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) return nullptr;
  // The command keeps any further dots, so "app.name.x" looks for command "name.x" and finds no
  // row.
  const auto group = name.substr(0, dot), command = name.substr(dot + 1);
  // A row with a null handler is still returned; call_builtin answers it as not available.
  for (const auto& b : kBuiltins)
    if (b.group == group && b.command == command) return &b;
  return nullptr;
}

}  // namespace shell
