#include "shell/gtk/gtk_app.h"

#include <gdk/gdkx.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "shell/gtk/main_loop.h"
#include "shell/gtk/menu_bar.h"
#include "shell/gtk/page_server.h"
#include "shell/gtk/web_view.h"
#include "shell/instance_id.h"

namespace shell::gtk {
namespace {

constexpr int kWorkerThreads = 8;

std::string to_json(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// A GPU's render node, which the DMA-BUF renderer would draw with.
bool has_render_node() {
  GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
  if (!dir) return false;
  bool found = false;
  while (const char* name = g_dir_read_name(dir)) found = found || g_str_has_prefix(name, "renderD");
  g_dir_close(dir);
  return found;
}

}  // namespace

GtkApp::GtkApp(const config::AppContext& context, std::string key, Handlers handlers)
    : context_(context), key_(std::move(key)), handlers_(std::move(handlers)), pool_(kWorkerThreads),
      dialogs_(&parent_, &page_dialogs_) {}

bool GtkApp::build() {
  if (!instance_.become(instance_id(context_.identity.identifier, config_dir()), [this] { come_forward(); }))
    return false;
  // WebKitGTK's DMA-BUF renderer without a GPU (a software GL under X) costs
  // the app well over 100 MB and gains nothing: the shared-memory path draws
  // as fast. It must be chosen before GTK and the web view start; a value
  // already in the environment (0 turns the renderer back on) is kept.
  if (!has_render_node()) g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  if (!gtk_init_check(nullptr, nullptr)) throw BuildError("cannot open the display");
  if (handlers_.clipboard) clipboard_.open();
  create_window(*this);
  parent_ = window_.gtk_window();
  if (handlers_.menu) install_menu(*this, handlers_.menu(*this));
  load_page(*this);
  gtk_widget_show_all(window_.window_);
  gtk_window_present(window_.gtk_window());
  return true;
}

void GtkApp::come_forward() {
  GtkWindow* win = window_.gtk_window();
  if (!win) return;
  // The launch is the writer's own act, just now; a window manager that
  // guards against windows taking the focus unasked weighs it by this time.
  guint32 time = GDK_CURRENT_TIME;
  GdkWindow* drawn = gtk_widget_get_window(GTK_WIDGET(win));
  if (drawn && GDK_IS_X11_WINDOW(drawn)) time = gdk_x11_get_server_time(drawn);
  gtk_window_present_with_time(win, time);
}

bool GtkApp::emit(const std::string& event, const Json& payload) {
  std::string script = "(function(){var s=window.__QUORLIN_SHELL_INTERNALS__;return s?s.dispatch(" +
                       to_json(Json(event)) + "," + to_json(payload) + "):-1;})()";
  run_on_main([this, script = std::move(script)] {
    if (window_.view_)
      webkit_web_view_evaluate_javascript(window_.view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                          nullptr);
  });
  return window_.view_ != nullptr;
}

void GtkApp::request_exit(int code) {
  run_on_main([this, code] { raise_exit(code, false); }, When::Later);
}

void GtkApp::request_restart() {
  run_on_main([this] { raise_exit(kRestartCode, true); }, When::Later);
}

Window* GtkApp::window(const std::string& label) {
  return (window_.view_ && label == window_.label_) ? &window_ : nullptr;
}

std::filesystem::path GtkApp::config_dir() const {
  return std::filesystem::path(g_get_user_config_dir()) / context_.identity.identifier;
}

std::filesystem::path GtkApp::data_dir() const {
  return std::filesystem::path(g_get_user_data_dir()) / context_.identity.identifier;
}

void GtkApp::spawn_dialog_task(std::function<void()> task) {
  std::thread([task = std::move(task)] {
    try {
      task();
    } catch (...) {
    }
  }).detach();
}

void GtkApp::show_message(const std::string& text, std::function<void()> on_closed) {
  run_on_main([this, text, on_closed = std::move(on_closed)]() mutable {
    // Not modal: a modal dialog takes every key and close request from the
    // main window, and closing that window or quitting must still work.
    GtkWidget* dialog = gtk_message_dialog_new(window_.gtk_window(), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_CLOSE, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), context_.window.title.c_str());
    // The menu's keys (Quit among them) work while the message has the focus.
    if (accel_) gtk_window_add_accel_group(GTK_WINDOW(dialog), accel_);
    auto* closed = new std::function<void()>(std::move(on_closed));
    // Any answer (the button, Escape, the dialog's own close) counts as closing it.
    g_signal_connect_data(
        dialog, "response",
        G_CALLBACK(+[](GtkDialog* d, gint, gpointer data) {
          gtk_widget_destroy(GTK_WIDGET(d));
          auto* fn = static_cast<std::function<void()>*>(data);
          if (*fn) (*fn)();
          *fn = nullptr;
        }),
        closed, [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
        static_cast<GConnectFlags>(0));
    gtk_widget_show(dialog);
  });
}

void GtkApp::announce(const std::string& text) {
  run_on_main([this, text] { announcer_.announce(text); });
}

void GtkApp::run(RunEventHandler on_run_event) {
  on_run_event_ = std::move(on_run_event);
  gtk_main();
  finish(exit_code_);
}

void GtkApp::raise_exit(std::optional<int> code, bool restart) {
  RunEvent event{RunEvent::Kind::ExitRequested, code, false};
  if (on_run_event_) on_run_event_(*this, event);
  if (event.prevent_exit) return;
  restart_ = restart;
  exit_code_ = restart ? 0 : code.value_or(0);
  gtk_main_quit();
}

void GtkApp::quit_loop() {
  run_on_main([this] {
    exit_code_ = 0;
    gtk_main_quit();
  }, When::Later);
}

void GtkApp::finish(int code) {
  clipboard_.store();
  if (window_.window_) {
    GtkWidget* w = window_.window_;
    window_.view_ = nullptr;
    window_.window_ = nullptr;
    gtk_widget_destroy(w);  // ends the web process with the view
  }
  std::fflush(stderr);
  if (restart_) {
    char* argv[] = {const_cast<char*>("quorlin"), nullptr};
    execv("/proc/self/exe", argv);
  }
  _exit(code);
}

}  // namespace shell::gtk
