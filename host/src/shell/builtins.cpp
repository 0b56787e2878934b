#include "shell/builtins.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "config/app_context.h"
#include "shell/permissions.h"

namespace shell {
namespace {

using Flag = WindowState::Flag;

std::string to_json(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

void answer(const ReplyPtr& reply, const Json& value) { reply->resolve(to_json(value)); }

WindowState& window_of(BuiltinEnv& env) {
  if (!env.window) throw BuiltinRefusal("the window is gone");
  return *env.window;
}

Json size_json(Size s, int scale) { return Json{{"width", s.width * scale}, {"height", s.height * scale}}; }
Json point_json(Point p, int scale) { return Json{{"x", p.x * scale}, {"y", p.y * scale}}; }
Json monitor_json(const std::optional<Monitor>& m) {
  if (!m) return nullptr;
  return Json{{"name", m->name ? Json(*m->name) : Json(nullptr)},
              {"position", point_json(m->position, m->scale)},
              {"size", size_json(m->size, m->scale)},
              {"scaleFactor", m->scale}};
}

// ------------------------------------------------------------ handlers

void nothing(BuiltinEnv&, const BuiltinArgs&, const ReplyPtr& reply) { reply->resolve("null"); }

void event_emit(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply) {
  const std::string event = args.text("event");
  auto payload = args.all().find("payload");
  env.app.emit(event, payload == args.all().end() ? Json(nullptr) : *payload);
  reply->resolve("null");
}

void event_emit_to(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply) {
  const std::string event = args.text("event");
  std::string label;
  auto target = args.all().find("target");
  if (target != args.all().end() && !target->is_null()) {
    if (target->is_string()) {
      label = target->get<std::string>();
    } else if (target->is_object()) {
      auto l = target->find("label");
      if (l == target->end() || !l->is_string()) args.refuse("target.label", "expected a string");
      label = l->get<std::string>();
    } else {
      args.refuse("target", "expected a string or an object with a label");
    }
  }
  // Emitted only when it names this shell's one window.
  if (label == env.context.window.label) {
    auto payload = args.all().find("payload");
    env.app.emit(event, payload == args.all().end() ? Json(nullptr) : *payload);
  }
  reply->resolve("null");
}

template <auto Field>
void identity(BuiltinEnv& env, const BuiltinArgs&, const ReplyPtr& reply) {
  answer(reply, env.context.identity.*Field);
}

void app_shell_version(BuiltinEnv&, const BuiltinArgs&, const ReplyPtr& reply) { answer(reply, "1.0.0"); }
void app_multiple_windows(BuiltinEnv&, const BuiltinArgs&, const ReplyPtr& reply) { answer(reply, false); }

void window_all(BuiltinEnv& env, const BuiltinArgs&, const ReplyPtr& reply) {
  answer(reply, Json::array({env.context.window.label}));
}
void window_title(BuiltinEnv& env, const BuiltinArgs&, const ReplyPtr& reply) { answer(reply, window_of(env).title()); }

void window_set_title(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply) {
  const std::string title = args.text("title");
  // Beyond this the X server refuses the property and the connection ends.
  if (title.size() > kMaxTitleBytes)
    args.refuse("title", "longer than " + std::to_string(kMaxTitleBytes) + " bytes");
  window_of(env).set_title(title);
  reply->resolve("null");
}

void window_theme(BuiltinEnv& env, const BuiltinArgs&, const ReplyPtr& reply) {
  answer(reply, window_of(env).dark_theme() ? "dark" : "light");
}
void window_scale(BuiltinEnv& env, const BuiltinArgs&, const ReplyPtr& reply) {
  answer(reply, window_of(env).scale_factor());
}
void window_inner_size(BuiltinEnv& env, const BuiltinArgs&, const ReplyPtr& reply) {
  WindowState& w = window_of(env);
  answer(reply, size_json(w.inner_size(), w.scale_factor()));
}
void window_outer_size(BuiltinEnv& env, const BuiltinArgs&, const ReplyPtr& reply) {
  WindowState& w = window_of(env);
  answer(reply, size_json(w.outer_size(), w.scale_factor()));
}
void window_position(BuiltinEnv& env, const BuiltinArgs&, const ReplyPtr& reply) {
  WindowState& w = window_of(env);
  answer(reply, point_json(w.position(), w.scale_factor()));
}
void window_current_monitor(BuiltinEnv& env, const BuiltinArgs&, const ReplyPtr& reply) {
  answer(reply, monitor_json(window_of(env).current_monitor()));
}
void window_primary_monitor(BuiltinEnv& env, const BuiltinArgs&, const ReplyPtr& reply) {
  answer(reply, monitor_json(window_of(env).primary_monitor()));
}
void window_monitors(BuiltinEnv& env, const BuiltinArgs&, const ReplyPtr& reply) {
  Json list = Json::array();
  for (const auto& m : window_of(env).monitors()) list.push_back(monitor_json(m));
  answer(reply, list);
}
void window_monitor_at(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply) {
  const Point at{args.integer_or("x", 0), args.integer_or("y", 0)};
  answer(reply, monitor_json(window_of(env).monitor_at(at)));
}
void window_cursor(BuiltinEnv& env, const BuiltinArgs&, const ReplyPtr& reply) {
  const Point p = window_of(env).cursor();
  answer(reply, Json{{"x", p.x}, {"y", p.y}});
}
template <Flag F>
void window_flag(BuiltinEnv& env, const BuiltinArgs&, const ReplyPtr& reply) {
  answer(reply, window_of(env).flag(F));
}
// The window is always maximizable, minimizable and closable here.
void window_yes(BuiltinEnv& env, const BuiltinArgs&, const ReplyPtr& reply) {
  window_of(env);
  answer(reply, true);
}

void clipboard_write(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply) {
  const std::string text = args.text("text");
  if (auto failure = env.app.clipboard().write_text(text)) return reply->reject(*failure);
  reply->resolve("null");
}

// The dialog options, checked before any dialog is shown.
struct DialogRequest {
  enum class Kind { Folder, File, Save } kind = Kind::File;
  std::string title;
  FileFilter filter{"All files", {"*"}};
  std::string suggested;
};

const Json& options_of(const BuiltinArgs& args) {
  static const Json empty = Json::object();
  auto it = args.all().find("options");
  if (it == args.all().end() || it->is_null()) return empty;
  if (!it->is_object()) args.refuse("options", "expected an object");
  return *it;
}

DialogRequest open_request(const BuiltinArgs& args) {
  const Json& options = options_of(args);
  DialogRequest request;
  if (auto d = options.find("directory"); d != options.end() && !d->is_null()) {
    if (!d->is_boolean()) args.refuse("options.directory", "expected a boolean");
    if (d->get<bool>()) request.kind = DialogRequest::Kind::Folder;
  }
  if (auto t = options.find("title"); t != options.end() && !t->is_null()) {
    if (!t->is_string()) args.refuse("options.title", "expected a string");
    request.title = t->get<std::string>();
  }
  auto filters = options.find("filters");
  if (filters == options.end() || filters->is_null()) return request;
  if (!filters->is_array()) args.refuse("options.filters", "expected an array");
  if (filters->empty()) return request;
  const Json& f = (*filters)[0];
  if (!f.is_object()) args.refuse("options.filters[0]", "expected an object");
  FileFilter filter{"Files", {}};
  if (auto n = f.find("name"); n != f.end() && !n->is_null()) {
    if (!n->is_string()) args.refuse("options.filters[0].name", "expected a string");
    filter.name = n->get<std::string>();
  }
  if (auto e = f.find("extensions"); e != f.end() && !e->is_null()) {
    if (!e->is_array()) args.refuse("options.filters[0].extensions", "expected an array of strings");
    for (const auto& ext : *e) {
      if (!ext.is_string()) args.refuse("options.filters[0].extensions", "expected an array of strings");
      filter.extensions.push_back(ext.get<std::string>());
    }
  }
  if (!filter.extensions.empty()) request.filter = std::move(filter);
  return request;
}

DialogRequest save_request(const BuiltinArgs& args) {
  const Json& options = options_of(args);
  DialogRequest request;
  request.kind = DialogRequest::Kind::Save;
  if (auto p = options.find("defaultPath"); p != options.end() && !p->is_null()) {
    if (!p->is_string()) args.refuse("options.defaultPath", "expected a string");
    request.suggested = suggested_file_name(p->get<std::string>());
  }
  return request;
}

// The dialog shows on the main loop; its wait is a short-lived thread's, so
// no worker of the pool is held while the writer decides.
void show_dialog(BuiltinEnv& env, DialogRequest request, const ReplyPtr& reply) {
  App& app = env.app;
  app.spawn_dialog_task([&app, request = std::move(request), reply] {
    try {
      std::optional<PickedLocation> picked;
      switch (request.kind) {
        case DialogRequest::Kind::Folder: picked = app.dialogs().pick_folder(request.title); break;
        case DialogRequest::Kind::File: picked = app.dialogs().pick_file(request.filter); break;
        case DialogRequest::Kind::Save: picked = app.dialogs().save_file(request.suggested); break;
      }
      if (!picked) return reply->resolve("null");
      answer(reply, picked->is_local ? picked->path.string() : picked->uri);
    } catch (const std::exception& e) {
      reply->reject(e.what());
    }
  });
}

void dialog_open(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply) {
  show_dialog(env, open_request(args), reply);
}
void dialog_save(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply) {
  show_dialog(env, save_request(args), reply);
}

// ------------------------------------------------------------ the table

constexpr auto D = Granted::ByDefault;
constexpr auto S = Granted::Single;
constexpr auto N = Granted::No;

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

std::span<const BuiltinGroup> builtin_groups() { return kGroups; }
std::span<const Builtin> builtins() { return kBuiltins; }

const Builtin* find_builtin(std::string_view name) {
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) return nullptr;
  const auto group = name.substr(0, dot), command = name.substr(dot + 1);
  for (const auto& b : kBuiltins)
    if (b.group == group && b.command == command) return &b;
  return nullptr;
}

void BuiltinArgs::refuse(std::string_view key, std::string_view reason) const {
  throw BuiltinRefusal("invalid args `" + std::string(key) + "` for command " + std::string(command_) + ": " +
                       std::string(reason));
}

std::string BuiltinArgs::text(std::string_view key) const {
  auto it = args_.find(key);
  if (it == args_.end() || !it->is_string()) refuse(key, "expected a string");
  return it->get<std::string>();
}

std::optional<std::string> BuiltinArgs::optional_text(std::string_view key) const {
  auto it = args_.find(key);
  if (it == args_.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) refuse(key, "expected a string");
  return it->get<std::string>();
}

int BuiltinArgs::integer_or(std::string_view key, int fallback) const {
  auto it = args_.find(key);
  if (it == args_.end()) return fallback;
  if (!it->is_number()) refuse(key, "expected a number");
  const double v = it->get<double>();
  if (std::isnan(v)) refuse(key, "expected a number");
  constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(v, lo, hi));
}

void call_builtin(BuiltinEnv& env, std::string_view name, const Json& args, const ReplyPtr& reply,
                  const CallOrigin& origin) {
  try {
    if (auto refusal = check_builtin(env.context, name, origin)) return reply->reject(*refusal);
    const Builtin* builtin = find_builtin(name);
    if (!builtin || !builtin->provided()) return reply->reject(std::string(name) + " is not available in this shell");
    builtin->handler(env, BuiltinArgs(name, args), reply);
  } catch (const std::exception& e) {
    reply->reject(e.what());
  } catch (...) {
    reply->reject(std::string(name) + " failed");
  }
}

std::string suggested_file_name(std::string_view suggestion) {
  std::string_view s = suggestion;
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  if (const auto slash = s.rfind('/'); slash != std::string_view::npos) s.remove_prefix(slash + 1);
  if (s == "." || s == "..") return "";
  return std::string(s);
}

}  // namespace shell
