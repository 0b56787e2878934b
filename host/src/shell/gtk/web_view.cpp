#include "shell/gtk/web_view.h"

#include <filesystem>
#include <string>
#include <vector>

#include "shell/bridge.h"
#include "shell/gtk/downloads.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/main_loop.h"
#include "shell/gtk/navigation.h"
#include "shell/gtk/page_calls.h"
#include "shell/gtk/page_file_chooser.h"
#include "shell/gtk/page_server.h"
#include "shell/gtk/script_dialogs.h"
#include "shell/page_api_scripts.h"

namespace shell::gtk {
namespace {

// Freezes the object prototype before any page script runs.
constexpr const char* kFreezePrototype = "Object.freeze(Object.prototype);";

// The window's own settings. Fields of the context that GTK 3 cannot apply:
// - maximizable, minimizable: the window manager offers both; GTK 3 has no per-window switch.
// - shadow: the frame and its shadow are the window manager's (or the theme's) to draw.
// - content_protected: X11 has no way to keep a window out of screen captures.
// - has_max_size: no maximum size is given, so none is set.
void apply_window_settings(GtkWindow* win, const config::WindowConfig& wc) {
  gtk_window_set_title(win, wc.title.c_str());
  gtk_window_set_default_size(win, wc.width, wc.height);
  GdkGeometry hints{};
  hints.min_width = wc.min_width;
  hints.min_height = wc.min_height;
  gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(win, wc.resizable);
  gtk_window_set_deletable(win, wc.closable);
  gtk_window_set_decorated(win, wc.decorations);
  gtk_window_set_position(win, wc.centered ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  gtk_window_set_keep_above(win, wc.always_on_top);
  gtk_window_set_keep_below(win, wc.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(win, wc.skip_taskbar);
  if (wc.visible_on_all_workspaces) gtk_window_stick(win);
  if (wc.maximized) gtk_window_maximize(win);
  if (wc.fullscreen) gtk_window_fullscreen(win);
  if (wc.transparent) {
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(win))))
      gtk_widget_set_visual(GTK_WIDGET(win), rgba);
    gtk_widget_set_app_paintable(GTK_WIDGET(win), TRUE);
  }
}

void apply_icon(GtkWindow* win, const config::Icon& icon) {
  if (icon.rgba.empty()) return;
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  gtk_window_set_icon(win, pixbuf);
  g_object_unref(pixbuf);
  g_bytes_unref(bytes);
}

// The web view's settings. Fields without a meaning here:
// - zoom_hotkeys_enabled: this web view has no zoom keys of its own; the
//   native menu's accelerators are the only zoom.
// - link_previews: this web view shows no link previews.
WebKitSettings* make_settings(const config::WindowConfig& wc) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, wc.devtools);
  webkit_settings_set_enable_javascript(settings, wc.javascript);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  // Deprecated and possibly ignored by newer versions; the request filter
  // keeps host names from being looked up either way.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  webkit_settings_set_enable_dns_prefetching(settings, FALSE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  return settings;
}

// Browser storage: in fixed folders under the data folder, or nowhere for
// a private session.
WebKitWebsiteDataManager* make_data_manager(GtkApp& app) {
  if (app.context_.window.incognito) return webkit_website_data_manager_new_ephemeral();
  const std::string data = (app.data_dir() / "webview").string();
  const std::string cache =
      (std::filesystem::path(g_get_user_cache_dir()) / app.context_.identity.identifier / "webview").string();
  return webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(),
                                         nullptr);
}

// The web processes' memory pressure handler. WebKit's own bounds (a limit
// of 3 GB, releasing hard only past half of it) let a long review session
// pile up some 300 MB of freed memory the process kept, up to 1.2 GB, before
// anything was given back. Releasing hard once the process's own memory
// passes 665 MB, looked at every 10 s, gives it back there. The limit only
// scales the thresholds: a kill threshold of 0 means the handler never ends
// the process.
WebKitMemoryPressureSettings* make_memory_pressure_settings() {
  WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(memory, 700);
  webkit_memory_pressure_settings_set_conservative_threshold(memory, 0.4);
  webkit_memory_pressure_settings_set_strict_threshold(memory, 0.95);
  webkit_memory_pressure_settings_set_kill_threshold(memory, 0);
  webkit_memory_pressure_settings_set_poll_interval(memory, 10);
  return memory;
}

// The shell's page scripts at document start in the top frame: the command
// bridge, then (when the context exposes it) the global page API object.
// Security fields without a meaning here:
// - isolation: this shell has no isolating frame between page and bridge.
// - local_file_protocol: this shell has no protocol for reading local files.
// - extra_headers: the context names no headers to add.
WebKitUserContentManager* make_content_manager(GtkApp& app) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  std::vector<std::string> scripts{bridge_script(app.key_)};
  const auto& security = app.context_.security;
  if (security.freeze_prototype) scripts.emplace_back(kFreezePrototype);
  if (security.global_api) {
    const auto api = page_api_scripts();
    scripts.insert(scripts.end(), api.begin(), api.end());
  }
  for (const auto& source : scripts) {
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  const std::string filters =
      (std::filesystem::path(g_get_user_cache_dir()) / app.context_.identity.identifier / "filters").string();
  try {
    install_request_filter(content, filters);
  } catch (...) {
    g_object_unref(content);
    throw;
  }
  connect_page_calls(app, content);
  return content;
}

// A close request goes to the host's handlers; the window itself never closes.
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* app = static_cast<GtkApp*>(data);
  WindowEvent event{WindowEvent::Kind::CloseRequested, false};
  for (auto& handler : app->handlers_.window_events) handler(*app, app->window_, event);
  if (!event.prevent_close) app->quit_loop();
  return TRUE;
}

const char* termination_reason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "exceeded memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "terminated by the API";
  }
  return "unknown";
}

// The web view's process ended: the page is gone until the host loads it again.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* app = static_cast<GtkApp*>(data);
  // On the app's own output, so a session's log says why its view restarted.
  g_printerr("quorlin: the web view's process ended: %s\n", termination_reason(reason));
  app->page_dialogs_.dismiss_all();
  WindowEvent event{WindowEvent::Kind::PageTerminated, false, termination_reason(reason)};
  for (auto& handler : app->handlers_.window_events) handler(*app, app->window_, event);
}

}  // namespace

void create_window(GtkApp& app) {
  const auto& wc = app.context_.window;
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  apply_window_settings(GTK_WINDOW(win), wc);
  apply_icon(GTK_WINDOW(win), app.context_.icon);
  app.accel_ = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(win), app.accel_);

  WebKitWebsiteDataManager* manager = make_data_manager(app);
  WebKitMemoryPressureSettings* memory = make_memory_pressure_settings();
  auto* web_context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                                      "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
  g_object_unref(manager);
  register_scheme(app, web_context);
  connect_downloads(web_context);

  WebKitUserContentManager* content = make_content_manager(app);
  WebKitSettings* settings = make_settings(wc);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                            content, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(web_context);
  if (wc.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &clear);
  }
  connect_navigation(app, WEBKIT_WEB_VIEW(view));
  connect_script_dialogs(app, WEBKIT_WEB_VIEW(view));
  connect_page_file_chooser(app, WEBKIT_WEB_VIEW(view));
  g_signal_connect(win, "delete-event", G_CALLBACK(&on_delete_event), &app);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&on_web_process_terminated), &app);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  app.menubar_ = gtk_menu_bar_new();
  gtk_box_pack_start(GTK_BOX(box), app.menubar_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), view, TRUE, TRUE, 0);
  app.announcer_.attach(GTK_BOX(box));
  gtk_container_add(GTK_CONTAINER(win), box);
  gtk_widget_grab_focus(view);

  app.window_.label_ = wc.label;
  app.window_.window_ = win;
  app.window_.view_ = WEBKIT_WEB_VIEW(view);
  // After the signal handler has returned: WebKit is still tidying up the ended process.
  app.window_.reload_ = [&app] {
    run_on_main([&app] {
      if (app.window_.view_) load_page(app);
    }, When::Later);
  };
}

}  // namespace shell::gtk
