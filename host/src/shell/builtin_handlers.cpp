/*
 * Implements the built-in commands the page may call. Each handler reads its arguments through
 * BuiltinArgs, which throws BuiltinRefusal on a wrong value, and reads the window through
 * window_of. It then turns the result into JSON and resolves the reply. Window queries answer at
 * once. The dialog commands check every option first, then hand a request to a task spawned on the
 * App, which answers when the user picks or cancels.
 */
#include "shell/builtin_handlers.h"

#include "common/save_name.h"
#include "config/app_context.h"

namespace shell::builtin {
namespace {

// The replace handler turns invalid UTF-8 into U+FFFD, so dumping text from the window or the page
// does not throw.
std::string to_json(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

void answer(const ReplyPtr& reply, const Json& value) { reply->resolve(to_json(value)); }

// Throws instead of returning null, so handlers need no check; call_builtin turns the refusal into
// a rejection.
WindowState& window_of(BuiltinEnv& env) {
  if (!env.window) throw BuiltinRefusal("the window is gone");
  return *env.window;
}

// Converts logical units to physical pixels: width 800 at scale 2 gives 1600.
Json size_json(Size s, int scale) { return Json{{"width", s.width * scale}, {"height", s.height * scale}}; }
Json point_json(Point p, int scale) { return Json{{"x", p.x * scale}, {"y", p.y * scale}}; }
// A missing monitor answers JSON null. A present one is scaled by its own factor, not the
// window's, and a nameless one gets a null name.
Json monitor_json(const std::optional<Monitor>& m) {
  if (!m) return nullptr;
  return Json{{"name", m->name ? Json(*m->name) : Json(nullptr)},
              {"position", point_json(m->position, m->scale)},
              {"size", size_json(m->size, m->scale)},
              {"scaleFactor", m->scale}};
}

// The dialog options, checked before any dialog is shown.
struct DialogRequest {
  enum class Kind { Folder, File, Save } kind = Kind::File;
  std::string title;
  // Stays in place when the page gives no filter, or gives one with no extensions.
  FileFilter filter{"All files", {"*"}};
  std::string suggested;
};

// The static empty object keeps the returned reference valid when options are missing or null. Any
// other value that is not an object is refused.
const Json& options_of(const BuiltinArgs& args) {
  static const Json empty = Json::object();
  auto it = args.all().find("options");
  if (it == args.all().end() || it->is_null()) return empty;
  if (!it->is_object()) args.refuse("options", "expected an object");
  return *it;
}

// Only the first filter is read; later ones are ignored. directory true asks for a folder, while
// false or null keeps a file. A filter whose extensions are empty or absent leaves the default in
// place.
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

// Only defaultPath is read, passed through suggested_file_name; every other option is ignored.
DialogRequest save_request(const BuiltinArgs& args) {
  const Json& options = options_of(args);
  DialogRequest request;
  request.kind = DialogRequest::Kind::Save;
  if (auto p = options.find("defaultPath"); p != options.end() && !p->is_null()) {
    if (!p->is_string()) args.refuse("options.defaultPath", "expected a string");
    request.suggested = common::suggested_file_name(p->get<std::string>());
  }
  return request;
}

// The dialog shows on the main loop; its wait is a short-lived thread's, so
// no worker of the pool is held while the writer decides.
void show_dialog(BuiltinEnv& env, DialogRequest request, const ReplyPtr& reply) {
  App& app = env.app;
  // The request is moved into the task and the app is captured by reference. A folder dialog gets
  // only the title, a file dialog only the filter, and a save dialog only the suggested name.
  app.spawn_dialog_task([&app, request = std::move(request), reply] {
    try {
      std::optional<PickedLocation> picked;
      switch (request.kind) {
        case DialogRequest::Kind::Folder: picked = app.dialogs().pick_folder(request.title); break;
        case DialogRequest::Kind::File: picked = app.dialogs().pick_file(request.filter); break;
        case DialogRequest::Kind::Save: picked = app.dialogs().save_file(request.suggested); break;
      }
      // Cancelling answers null. A local pick answers its path, and any other pick answers its
      // URI. An exception from a dialog becomes a rejection here, because call_builtin's guard
      // covered only the synchronous call.
      if (!picked) return reply->resolve("null");
      answer(reply, picked->is_local ? picked->path.string() : picked->uri);
    } catch (const std::exception& e) {
      reply->reject(e.what());
    }
  });
}

}  // namespace

void nothing(BuiltinEnv&, const BuiltinArgs&, const ReplyPtr& reply) { reply->resolve("null"); }

void event_emit(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply) {
  const std::string event = args.text("event");
  auto payload = args.all().find("payload");
  // A missing payload is emitted as null.
  env.app.emit(event, payload == args.all().end() ? Json(nullptr) : *payload);
  reply->resolve("null");
}

void event_emit_to(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply) {
  const std::string event = args.text("event");
  std::string label;
  // The target may be absent, a label string, or an object with a string label. When it is absent
  // the label stays empty.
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
  // Resolved in both cases, so a target naming another window is acknowledged without effect.
  // Example: with window label "main", target "main" emits, while "other" does nothing.
  reply->resolve("null");
}

void answer_text(const ReplyPtr& reply, const std::string& text) { answer(reply, text); }

// A fixed version string, apart from the context's identity.
void app_shell_version(BuiltinEnv&, const BuiltinArgs&, const ReplyPtr& reply) { answer(reply, "1.0.0"); }
void app_multiple_windows(BuiltinEnv&, const BuiltinArgs&, const ReplyPtr& reply) { answer(reply, false); }

void window_all(BuiltinEnv& env, const BuiltinArgs&, const ReplyPtr& reply) {
  // Lists the context's one window label, whether or not the window still exists.
  answer(reply, Json::array({env.context.window.label}));
}
void window_title(BuiltinEnv& env, const BuiltinArgs&, const ReplyPtr& reply) { answer(reply, window_of(env).title()); }

void window_set_title(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply) {
  // The title's byte length is checked before the window is looked up, so an overlong title is
  // refused even once the window is gone.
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
  // Missing coordinates default to 0 and out-of-range numbers clamp to int. The point is passed on
  // without scaling.
  const Point at{args.integer_or("x", 0), args.integer_or("y", 0)};
  answer(reply, monitor_json(window_of(env).monitor_at(at)));
}
// Unlike position, the cursor point is answered unscaled.
void window_cursor(BuiltinEnv& env, const BuiltinArgs&, const ReplyPtr& reply) {
  const Point p = window_of(env).cursor();
  answer(reply, Json{{"x", p.x}, {"y", p.y}});
}
void window_flag_of(WindowState::Flag flag, BuiltinEnv& env, const ReplyPtr& reply) {
  answer(reply, window_of(env).flag(flag));
}
// The window is always maximizable, minimizable and closable here.
void window_yes(BuiltinEnv& env, const BuiltinArgs&, const ReplyPtr& reply) {
  // Called only so that a gone window is refused; otherwise the answer is true.
  window_of(env);
  answer(reply, true);
}

void clipboard_write(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply) {
  const std::string text = args.text("text");
  // write_text yields a failure text when it fails, and the reply is rejected with that text.
  if (auto failure = env.app.clipboard().write_text(text)) return reply->reject(*failure);
  reply->resolve("null");
}

void dialog_open(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply) {
  show_dialog(env, open_request(args), reply);
}
void dialog_save(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply) {
  show_dialog(env, save_request(args), reply);
}

}  // namespace shell::builtin
