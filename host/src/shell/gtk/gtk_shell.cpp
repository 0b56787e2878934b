#include "shell/gtk/gtk_shell.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "config/app_context.h"
#include "shell/bridge.h"
#include "shell/permissions.h"
#include "shell/resources.h"

namespace shell::gtk {
namespace {

constexpr const char* kScheme = "quorlin";
constexpr const char* kOrigin = "quorlin://app/";
constexpr int kWorkerThreads = 8;

// ------------------------------------------------------------ main loop

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

// Runs `fn` on the main loop: at once when already there, else queued.
void run_on_main(std::function<void()> fn) {
  if (on_main_thread()) {
    fn();
    return;
  }
  auto* boxed = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Runs `fn` on the main loop later, never inside the caller.
void defer_on_main(std::function<void()> fn) {
  auto* boxed = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Runs `fn` on the main loop and waits for it (from a worker thread).
template <typename T>
T call_on_main(std::function<T()> fn) {
  if (on_main_thread()) return fn();
  std::promise<T> done;
  auto answer = done.get_future();
  run_on_main([&] {
    try {
      done.set_value(fn());
    } catch (...) {
      done.set_exception(std::current_exception());
    }
  });
  return answer.get();
}

// ------------------------------------------------------------ worker pool

class WorkerPool {
 public:
  explicit WorkerPool(int threads) {
    for (int i = 0; i < threads; ++i) std::thread([this] { work(); }).detach();
  }
  void spawn(std::function<void()> task) {
    {
      std::lock_guard lock(mu_);
      queue_.push_back(std::move(task));
    }
    cv_.notify_one();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [&] { return !queue_.empty(); });
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
    }
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
};

// ------------------------------------------------------------ replies

// One page call's answer; carried back to the main loop before it reaches
// the web view, where the reply and its script context were created.
class GtkReply : public Reply {
 public:
  GtkReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~GtkReply() override {
    if (!answered_.exchange(true)) send(error_envelope("the command ended without an answer"));
  }
  void resolve(std::string json_text) override {
    if (!answered_.exchange(true)) send(ok_envelope(json_text));
  }
  void reject(std::string message) override {
    if (!answered_.exchange(true)) send(error_envelope(message));
  }

 private:
  void send(std::string envelope) {
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    run_on_main([reply, context, envelope = std::move(envelope)] {
      JSCValue* value = jsc_value_new_string(context, envelope.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
};

std::string to_json(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// ------------------------------------------------------------ services

class GtkDialogs : public FileDialogs {
 public:
  explicit GtkDialogs(GtkWindow** parent) : parent_(parent) {}

  std::optional<PickedLocation> pick_folder(const std::string& title) override {
    return run(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, title, nullptr, "");
  }
  std::optional<PickedLocation> pick_file(const FileFilter& filter) override {
    return run(GTK_FILE_CHOOSER_ACTION_OPEN, "", &filter, "");
  }
  std::optional<PickedLocation> save_file(const std::string& suggested_name) override {
    return run(GTK_FILE_CHOOSER_ACTION_SAVE, "", nullptr, suggested_name);
  }

 private:
  struct Pending {
    std::promise<std::optional<PickedLocation>> answer;
  };

  std::optional<PickedLocation> run(GtkFileChooserAction action, std::string title, const FileFilter* filter,
                                    std::string suggested) {
    if (on_main_thread()) throw std::logic_error("a file dialog must be awaited off the main thread");
    auto* pending = new Pending;
    auto answer = pending->answer.get_future();
    FileFilter filter_copy = filter ? *filter : FileFilter{};
    const bool has_filter = filter != nullptr;
    run_on_main([this, pending, action, title, filter_copy, has_filter, suggested] {
      GtkFileChooserNative* native = gtk_file_chooser_native_new(title.empty() ? nullptr : title.c_str(),
                                                                 *parent_, action, nullptr, nullptr);
      GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
      if (has_filter) {
        GtkFileFilter* f = gtk_file_filter_new();
        gtk_file_filter_set_name(f, filter_copy.name.c_str());
        for (const auto& ext : filter_copy.extensions) gtk_file_filter_add_pattern(f, ("*." + ext).c_str());
        gtk_file_chooser_add_filter(chooser, f);
      }
      if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        gtk_file_chooser_set_current_name(chooser, suggested.c_str());
      }
      gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
      g_signal_connect(native, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                         auto* p = static_cast<Pending*>(data);
                         std::optional<PickedLocation> result;
                         // Escape answers DELETE_EVENT here: every answer but accept is a cancel.
                         if (response == GTK_RESPONSE_ACCEPT) {
                           GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
                           if (file) {
                             PickedLocation loc;
                             if (char* path = g_file_get_path(file)) {
                               loc.is_local = true;
                               loc.path = path;
                               g_free(path);
                             } else {
                               char* uri = g_file_get_uri(file);
                               loc.uri = uri ? uri : "";
                               g_free(uri);
                             }
                             g_object_unref(file);
                             result = std::move(loc);
                           }
                         }
                         p->answer.set_value(std::move(result));
                         delete p;
                         // Released after the key or click that answered it has been handled:
                         // freeing the dialog inside its own event leaves GTK a dead widget.
                         g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, [](gpointer d) -> gboolean {
                           g_object_unref(d);
                           return G_SOURCE_REMOVE;
                         }, dialog, nullptr);
                       }),
                       pending);
      gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
    });
    return answer.get();
  }

  GtkWindow** parent_;
};

class GtkClipboardService : public Clipboard {
 public:
  void open() {
    clipboard_ = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!clipboard_) open_error_ = "the system clipboard is not available";
  }
  std::optional<std::string> open_error() const override { return open_error_; }
  std::optional<std::string> write_text(const std::string& text) override {
    if (open_error_) return open_error_;
    if (!clipboard_) return std::string("the clipboard service is not set up");
    std::lock_guard lock(mu_);
    return call_on_main<std::optional<std::string>>([&]() -> std::optional<std::string> {
      gtk_clipboard_set_text(clipboard_, text.data(), static_cast<gint>(text.size()));
      // Lets a running clipboard manager keep the text after the exit.
      gtk_clipboard_set_can_store(clipboard_, nullptr, 0);
      return std::nullopt;
    });
  }
  void store() {
    if (clipboard_) gtk_clipboard_store(clipboard_);
  }

 private:
  GtkClipboard* clipboard_ = nullptr;
  std::optional<std::string> open_error_;
  std::mutex mu_;
};

// ------------------------------------------------------------ the application

struct Handlers {
  CommandHandler command;
  std::vector<WindowEventHandler> window_events;
  MenuBuilder menu;
  std::vector<MenuEventHandler> menu_events;
  bool dialogs = false;
  bool clipboard = false;
};

class GtkApp;

class GtkWindowHandle : public Window {
 public:
  std::string label() const override { return label_; }
  bool set_zoom(double factor, std::string& error) override {
    if (!view_) {
      error = "the web view is gone";
      return false;
    }
    if (!(factor > 0.0) || factor > 100.0) {
      error = "invalid zoom factor";
      return false;
    }
    webkit_web_view_set_zoom_level(view_, factor);
    return true;
  }
  std::string label_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

class GtkApp : public App, public Application {
 public:
  GtkApp(const config::AppContext& context, std::string key, Handlers handlers)
      : context_(context), key_(std::move(key)), handlers_(std::move(handlers)), pool_(kWorkerThreads),
        dialogs_(&parent_) {}

  void build() {
    if (!gtk_init_check(nullptr, nullptr)) throw BuildError("cannot open the display");
    if (handlers_.clipboard) clipboard_.open();
    create_window();
    if (handlers_.menu) install_menu(handlers_.menu(*this));
    load_page();
    gtk_widget_show_all(window_.window_);
    gtk_window_present(GTK_WINDOW(window_.window_));
  }

  // App
  bool emit(const std::string& event, const Json& payload) override {
    std::string script = "(function(){var s=window.__QUORLIN_SHELL_INTERNALS__;return s?s.dispatch(" +
                         to_json(Json(event)) + "," + to_json(payload) + "):-1;})()";
    run_on_main([this, script = std::move(script)] {
      if (window_.view_)
        webkit_web_view_evaluate_javascript(window_.view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
    });
    return window_.view_ != nullptr;
  }
  void request_exit(int code) override {
    defer_on_main([this, code] { raise_exit(code, false); });
  }
  void request_restart() override {
    defer_on_main([this] { raise_exit(kRestartCode, true); });
  }
  Window* window(const std::string& label) override {
    return (window_.view_ && label == window_.label_) ? &window_ : nullptr;
  }
  std::filesystem::path config_dir() const override {
    return std::filesystem::path(g_get_user_config_dir()) / context_.identity.identifier;
  }
  std::filesystem::path data_dir() const override {
    return std::filesystem::path(g_get_user_data_dir()) / context_.identity.identifier;
  }
  void spawn(std::function<void()> task) override { pool_.spawn(std::move(task)); }
  FileDialogs& dialogs() override { return dialogs_; }
  Clipboard& clipboard() override { return clipboard_; }

  // Application
  App& handle() override { return *this; }
  [[noreturn]] void run(RunEventHandler on_run_event) override {
    on_run_event_ = std::move(on_run_event);
    gtk_main();
    finish(exit_code_);
  }

 private:
  // ---------------------------------------------------------- exit
  void raise_exit(std::optional<int> code, bool restart) {
    RunEvent event{RunEvent::Kind::ExitRequested, code, false};
    if (on_run_event_) on_run_event_(*this, event);
    if (event.prevent_exit) return;
    restart_ = restart;
    exit_code_ = restart ? 0 : code.value_or(0);
    gtk_main_quit();
  }

  [[noreturn]] void finish(int code) {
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

  // ---------------------------------------------------------- window
  void create_window() {
    const auto& wc = context_.window;
    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    parent_ = GTK_WINDOW(win);
    gtk_window_set_title(GTK_WINDOW(win), wc.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(win), wc.width, wc.height);
    GdkGeometry hints{};
    hints.min_width = wc.min_width;
    hints.min_height = wc.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(win), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(GTK_WINDOW(win), wc.resizable);
    gtk_window_set_decorated(GTK_WINDOW(win), wc.decorations);
    const auto& icon = context_.icon;
    if (!icon.rgba.empty()) {
      GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
      GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                                    static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
      gtk_window_set_icon(GTK_WINDOW(win), pixbuf);
      g_object_unref(pixbuf);
      g_bytes_unref(bytes);
    }
    accel_ = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(win), accel_);

    // Browser storage persists in fixed folders under the data folder.
    const std::string data = (data_dir() / "webview").string();
    const std::string cache =
        (std::filesystem::path(g_get_user_cache_dir()) / context_.identity.identifier / "webview").string();
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    webkit_web_context_register_uri_scheme(web_context, kScheme, &GtkApp::on_scheme_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
    g_signal_connect(web_context, "download-started", G_CALLBACK(&GtkApp::on_download_started), this);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    std::vector<std::string> scripts{bridge_script(key_)};
    scripts.insert(scripts.end(), context_.page_scripts.begin(), context_.page_scripts.end());
    for (const auto& source : scripts) {
      WebKitUserScript* script =
          webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(content, script);
      webkit_user_script_unref(script);
    }
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "quorlin", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::quorlin", G_CALLBACK(&GtkApp::on_page_call),
                     this);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, wc.devtools);
    webkit_settings_set_enable_javascript(settings, wc.javascript);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);

    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                              "user-content-manager", content, "settings", settings, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    g_object_unref(web_context);
    g_signal_connect(view, "decide-policy", G_CALLBACK(&GtkApp::on_decide_policy), this);
    g_signal_connect(view, "drag-drop", G_CALLBACK(&GtkApp::on_drag_drop), this);
    g_signal_connect(win, "delete-event", G_CALLBACK(&GtkApp::on_delete_event), this);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    menubar_ = gtk_menu_bar_new();
    gtk_box_pack_start(GTK_BOX(box), menubar_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), view, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(win), box);
    gtk_widget_grab_focus(view);

    window_.label_ = wc.label;
    window_.window_ = win;
    window_.view_ = WEBKIT_WEB_VIEW(view);
  }

  // The page is handed to the web view in one piece: a huge inline script
  // streamed through the scheme in small chunks parses in quadratic time.
  void load_page() {
    auto served = serve_resource(context_.resources, context_.window.page);
    if (!served) throw BuildError("the page \"" + context_.window.page + "\" is not in the resource table");
    auto* body = new std::string(std::move(served->body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    own_load_pending_ = true;
    const std::string uri = std::string(kOrigin) + served->path.substr(1);
    webkit_web_view_load_bytes(window_.view_, bytes, "text/html", "UTF-8", uri.c_str());
    g_bytes_unref(bytes);
  }

  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    WindowEvent event{WindowEvent::Kind::CloseRequested, false};
    for (auto& handler : self->handlers_.window_events) handler(*self, self->window_, event);
    if (event.prevent_close) return TRUE;
    self->defer_close();
    return TRUE;
  }

  // A close that nobody refused ends the application with status 0.
  void defer_close() {
    defer_on_main([this] {
      exit_code_ = 0;
      gtk_main_quit();
    });
  }

  static gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* drag, gint, gint, guint time, gpointer) {
    // Files dropped onto the window open nothing; text drags within the page still work.
    for (GList* t = gdk_drag_context_list_targets(drag); t; t = t->next) {
      gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(t->data));
      const bool uri_list = g_strcmp0(name, "text/uri-list") == 0;
      g_free(name);
      if (uri_list) {
        gtk_drag_finish(drag, FALSE, FALSE, time);
        return TRUE;
      }
    }
    return FALSE;
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string target = uri ? uri : "";
    if (target.rfind(kOrigin, 0) != 0 && target != "about:blank") {
      // Never leaves the application's own page: links, drops and forms to
      // anything else open nothing.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (self->own_load_pending_) {
      self->own_load_pending_ = false;
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    // A navigation within the current document (a fragment) stays as it is.
    const char* current = webkit_web_view_get_uri(self->window_.view_);
    if (current) {
      const std::string here(current), base = here.substr(0, here.find('#'));
      if (target.find('#') != std::string::npos && target.substr(0, target.find('#')) == base) {
        webkit_policy_decision_use(decision);
        return TRUE;
      }
    }
    // A reload or any other load of the page goes the one-piece way too.
    webkit_policy_decision_ignore(decision);
    defer_on_main([self] {
      if (self->window_.view_) self->load_page();
    });
    return TRUE;
  }

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto served = serve_resource(self->context_.resources, path ? path : "");
    if (!served) {
      GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", path ? path : "");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    auto* body = new std::string(std::move(served->body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body->size()));
    webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", served->content_type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  // Downloads the page starts go to the download folder, never over a file.
  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination",
                     G_CALLBACK(+[](WebKitDownload* d, gchar* suggested, gpointer) -> gboolean {
                       const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
                       std::filesystem::path folder =
                           dir ? dir : std::filesystem::path(g_get_home_dir()) / "Downloads";
                       std::error_code ec;
                       std::filesystem::create_directories(folder, ec);
                       std::string name = std::filesystem::path(suggested && *suggested ? suggested : "download")
                                              .filename()
                                              .string();
                       if (name.empty() || name == "." || name == "..") name = "download";
                       const auto stem = std::filesystem::path(name).stem().string();
                       const auto ext = std::filesystem::path(name).extension().string();
                       std::filesystem::path target = folder / name;
                       for (int n = 1; std::filesystem::exists(target, ec); ++n)
                         target = folder / (stem + " (" + std::to_string(n) + ")" + ext);
                       webkit_download_set_allow_overwrite(d, FALSE);
                       webkit_download_set_destination(d, target.c_str());
                       return TRUE;
                     }),
                     nullptr);
  }

  // ---------------------------------------------------------- page calls
  static gboolean on_page_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* raw,
                               gpointer data) {
    auto* self = static_cast<GtkApp*>(data);
    auto reply = std::make_shared<GtkReply>(raw, jsc_value_get_context(value));
    const char* current = self->window_.view_ ? webkit_web_view_get_uri(self->window_.view_) : nullptr;
    const bool local = current && std::string(current).rfind(kOrigin, 0) == 0;
    if (!local) {
      reply->reject("page calls are accepted only from the application's own page");
      return TRUE;
    }
    std::string text;
    if (jsc_value_is_string(value)) {
      char* s = jsc_value_to_string(value);
      text = s ? s : "";
      g_free(s);
    } else {
      char* s = jsc_value_to_json(value, 0);
      if (!s) {
        reply->reject("invalid page call: the message is not JSON");
        return TRUE;
      }
      text = s;
      g_free(s);
    }
    auto parsed = parse_page_message(text, self->key_);
    if (auto* error = std::get_if<std::string>(&parsed)) {
      reply->reject(*error);
      return TRUE;
    }
    auto& call = std::get<ParsedCall>(parsed);
    if (call.command.rfind(kBuiltinPrefix, 0) == 0) {
      self->builtin(call.command.substr(kBuiltinPrefix.size()), call.args, reply,
                    CallOrigin{self->window_.label_, local});
      return TRUE;
    }
    Call c{call.command, std::move(call.args), reply};
    if (!self->handlers_.command || !self->handlers_.command(*self, c))
      reply->reject("Command " + call.command + " not found");
    return TRUE;
  }

  // The built-in commands this shell provides: none of them reads files or
  // changes the shell beyond the window title.
  void builtin(const std::string& name, const Json& args, const ReplyPtr& reply, const CallOrigin& origin) {
    if (auto refusal = check_builtin(context_, name, origin)) {
      reply->reject(*refusal);
      return;
    }
    auto string_arg = [&](const char* key) -> std::optional<std::string> {
      auto it = args.find(key);
      if (it == args.end() || !it->is_string()) return std::nullopt;
      return it->get<std::string>();
    };
    GtkWindow* win = window_.window_ ? GTK_WINDOW(window_.window_) : nullptr;
    auto size_of = [](int w, int h) { return Json{{"width", w}, {"height", h}}; };
    auto monitor_json = [&](GdkMonitor* m) -> Json {
      if (!m) return nullptr;
      GdkRectangle r;
      gdk_monitor_get_geometry(m, &r);
      const int scale = gdk_monitor_get_scale_factor(m);
      const char* model = gdk_monitor_get_model(m);
      return Json{{"name", model ? Json(model) : Json(nullptr)},
                  {"position", {{"x", r.x * scale}, {"y", r.y * scale}}},
                  {"size", size_of(r.width * scale, r.height * scale)},
                  {"scaleFactor", scale}};
    };
    const int scale = win ? gtk_widget_get_scale_factor(GTK_WIDGET(win)) : 1;
    GdkWindowState state = (win && gtk_widget_get_window(GTK_WIDGET(win)))
                               ? gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(win)))
                               : GdkWindowState(0);
    GdkDisplay* display = gdk_display_get_default();
    Json answer = nullptr;

    if (name == "event.listen" || name == "event.unlisten") {
    } else if (name == "event.emit" || name == "event.emit_to") {
      auto event = string_arg("event");
      if (!event) return reply->reject("invalid args `event` for command " + name + ": expected a string");
      if (name == "event.emit_to") {
        auto target = args.find("target");
        std::string label = target == args.end()                ? ""
                            : target->is_string()               ? target->get<std::string>()
                            : (target->is_object() && target->contains("label") && (*target)["label"].is_string())
                                ? (*target)["label"].get<std::string>()
                                : "";
        if (label != window_.label_) return reply->resolve("null");
      }
      emit(*event, args.contains("payload") ? args["payload"] : Json(nullptr));
    } else if (name == "app.name") {
      answer = context_.identity.product_name;
    } else if (name == "app.version") {
      answer = context_.identity.version;
    } else if (name == "app.identifier") {
      answer = context_.identity.identifier;
    } else if (name == "app.shell_version") {
      answer = "1.0.0";
    } else if (name == "app.supports_multiple_windows") {
      answer = false;
    } else if (name == "window.get_all_windows") {
      answer = Json::array({window_.label_});
    } else if (win && name == "window.title") {
      answer = gtk_window_get_title(win);
    } else if (win && name == "window.set_title") {
      auto title = string_arg("title");
      if (!title) return reply->reject("invalid args `title` for command window.set_title: expected a string");
      gtk_window_set_title(win, title->c_str());
    } else if (win && name == "window.theme") {
      gboolean dark = FALSE;
      gchar* theme_name = nullptr;
      g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name",
                   &theme_name, nullptr);
      const bool is_dark = dark || (theme_name && g_str_has_suffix(theme_name, "dark"));
      g_free(theme_name);
      answer = is_dark ? "dark" : "light";
    } else if (win && name == "window.scale_factor") {
      answer = scale;
    } else if (win && (name == "window.inner_size" || name == "window.outer_size")) {
      int w = 0, h = 0;
      if (name == "window.inner_size") {
        GtkAllocation a;
        gtk_widget_get_allocation(GTK_WIDGET(window_.view_), &a);
        w = a.width, h = a.height;
      } else {
        gtk_window_get_size(win, &w, &h);
      }
      answer = size_of(w * scale, h * scale);
    } else if (win && (name == "window.inner_position" || name == "window.outer_position")) {
      int x = 0, y = 0;
      gtk_window_get_position(win, &x, &y);
      answer = Json{{"x", x * scale}, {"y", y * scale}};
    } else if (win && name == "window.current_monitor") {
      GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(win));
      answer = monitor_json(gw ? gdk_display_get_monitor_at_window(display, gw) : nullptr);
    } else if (name == "window.primary_monitor") {
      answer = monitor_json(display ? gdk_display_get_primary_monitor(display) : nullptr);
    } else if (name == "window.available_monitors") {
      answer = Json::array();
      for (int i = 0; display && i < gdk_display_get_n_monitors(display); ++i)
        answer.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    } else if (name == "window.monitor_from_point") {
      const int x = args.value("x", 0), y = args.value("y", 0);
      answer = monitor_json(display ? gdk_display_get_monitor_at_point(display, x, y) : nullptr);
    } else if (name == "window.cursor_position") {
      int x = 0, y = 0;
      if (GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr)
        gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
      answer = Json{{"x", x}, {"y", y}};
    } else if (win && name == "window.is_fullscreen") {
      answer = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    } else if (win && name == "window.is_minimized") {
      answer = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    } else if (win && name == "window.is_maximized") {
      answer = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    } else if (win && name == "window.is_focused") {
      answer = gtk_window_is_active(win) != FALSE;
    } else if (win && name == "window.is_decorated") {
      answer = gtk_window_get_decorated(win) != FALSE;
    } else if (win && name == "window.is_resizable") {
      answer = gtk_window_get_resizable(win) != FALSE;
    } else if (win && (name == "window.is_maximizable" || name == "window.is_minimizable" ||
                       name == "window.is_closable")) {
      answer = true;
    } else if (win && name == "window.is_visible") {
      answer = gtk_widget_get_visible(GTK_WIDGET(win)) != FALSE;
    } else if (win && name == "window.is_enabled") {
      answer = gtk_widget_get_sensitive(GTK_WIDGET(win)) != FALSE;
    } else if (win && name == "window.is_always_on_top") {
      answer = (state & GDK_WINDOW_STATE_ABOVE) != 0;
    } else if (name == "clipboard.write_text") {
      auto text = string_arg("text");
      if (!text) return reply->reject("invalid args `text` for command clipboard.write_text: expected a string");
      if (auto failure = clipboard_.write_text(*text)) return reply->reject(*failure);
    } else if (name == "dialog.open" || name == "dialog.save") {
      return dialog_builtin(name, args.contains("options") ? args["options"] : Json::object(), reply);
    } else {
      return reply->reject(name + " is not available in this shell");
    }
    reply->resolve(to_json(answer));
  }

  void dialog_builtin(const std::string& name, Json options, const ReplyPtr& reply) {
    spawn([this, name, options = std::move(options), reply] {
      std::optional<PickedLocation> picked;
      if (name == "dialog.save") {
        std::string suggested;
        if (options.is_object() && options.contains("defaultPath") && options["defaultPath"].is_string())
          suggested = std::filesystem::path(options["defaultPath"].get<std::string>()).filename().string();
        picked = dialogs_.save_file(suggested);
      } else if (options.is_object() && options.value("directory", false)) {
        picked = dialogs_.pick_folder(options.value("title", std::string()));
      } else {
        FileFilter filter{"Files", {}};
        if (options.is_object() && options.contains("filters") && options["filters"].is_array() &&
            !options["filters"].empty() && options["filters"][0].is_object()) {
          const Json& f = options["filters"][0];
          filter.name = f.value("name", std::string("Files"));
          if (f.contains("extensions") && f["extensions"].is_array())
            for (const auto& e : f["extensions"])
              if (e.is_string()) filter.extensions.push_back(e.get<std::string>());
        }
        picked = filter.extensions.empty() ? dialogs_.pick_file(FileFilter{"All files", {"*"}})
                                           : dialogs_.pick_file(filter);
      }
      if (!picked) return reply->resolve("null");
      reply->resolve(to_json(Json(picked->is_local ? picked->path.string() : picked->uri)));
    });
  }

  // ---------------------------------------------------------- menu
  struct Accelerator {
    guint key = 0;
    GdkModifierType mods = GdkModifierType(0);
    std::vector<guint> extra_keys;  // answered too, not shown
  };

  static std::optional<Accelerator> parse_accelerator(const std::string& text) {
    if (text.empty()) return std::nullopt;
    Accelerator acc;
    std::string rest = text, key;
    for (;;) {
      const auto plus = rest.find('+');
      if (plus == std::string::npos || plus + 1 == rest.size()) {
        key = rest;
        break;
      }
      const std::string mod = rest.substr(0, plus);
      rest = rest.substr(plus + 1);
      if (mod == "CmdOrCtrl" || mod == "CommandOrControl" || mod == "Ctrl" || mod == "Control" || mod == "Cmd" ||
          mod == "Command")
        acc.mods = GdkModifierType(acc.mods | GDK_CONTROL_MASK);
      else if (mod == "Shift")
        acc.mods = GdkModifierType(acc.mods | GDK_SHIFT_MASK);
      else if (mod == "Alt" || mod == "Option")
        acc.mods = GdkModifierType(acc.mods | GDK_MOD1_MASK);
      else
        return std::nullopt;
    }
    if (key == "Plus" || key == "+") {
      acc.key = GDK_KEY_plus;
      acc.extra_keys = {GDK_KEY_equal, GDK_KEY_KP_Add};
    } else if (key == "Minus" || key == "-") {
      acc.key = GDK_KEY_minus;
      acc.extra_keys = {GDK_KEY_KP_Subtract};
    } else if (key.size() == 1 && g_ascii_isdigit(key[0])) {
      acc.key = GDK_KEY_0 + (key[0] - '0');
      acc.extra_keys = {static_cast<guint>(GDK_KEY_KP_0 + (key[0] - '0'))};
    } else if (key.size() == 1 && g_ascii_isalpha(key[0])) {
      acc.key = gdk_unicode_to_keyval(g_ascii_tolower(key[0]));
    } else {
      return std::nullopt;  // unreadable: the item goes without a shortcut
    }
    return acc;
  }

  void add_accelerator(GtkWidget* item, const Accelerator& acc) {
    gtk_widget_add_accelerator(item, "activate", accel_, acc.key, acc.mods, GTK_ACCEL_VISIBLE);
    for (guint extra : acc.extra_keys) gtk_widget_add_accelerator(item, "activate", accel_, extra, acc.mods, GtkAccelFlags(0));
  }

  struct ItemAction {
    GtkApp* app;
    MenuItem item;
  };

  static void on_menu_activate(GtkMenuItem*, gpointer data) {
    auto* action = static_cast<ItemAction*>(data);
    GtkApp* self = action->app;
    WebKitWebView* view = self->window_.view_;
    auto edit = [&](const char* command) {
      if (view) webkit_web_view_execute_editing_command(view, command);
    };
    switch (action->item.kind) {
      case MenuItem::Kind::Own:
        for (auto& handler : self->handlers_.menu_events) handler(*self, action->item.id);
        break;
      case MenuItem::Kind::About:
        self->show_about();
        break;
      case MenuItem::Kind::Quit:
        self->defer_quit();
        break;
      case MenuItem::Kind::CloseWindow:
        if (self->window_.window_) gtk_window_close(GTK_WINDOW(self->window_.window_));
        break;
      case MenuItem::Kind::Undo: edit(WEBKIT_EDITING_COMMAND_UNDO); break;
      case MenuItem::Kind::Redo: edit(WEBKIT_EDITING_COMMAND_REDO); break;
      case MenuItem::Kind::Cut: edit(WEBKIT_EDITING_COMMAND_CUT); break;
      case MenuItem::Kind::Copy: edit(WEBKIT_EDITING_COMMAND_COPY); break;
      case MenuItem::Kind::Paste: edit(WEBKIT_EDITING_COMMAND_PASTE); break;
      case MenuItem::Kind::SelectAll: edit(WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
      case MenuItem::Kind::Separator: break;
    }
  }

  // The Quit item raises an exit request without a code.
  void defer_quit() {
    defer_on_main([this] { raise_exit(std::nullopt, false); });
  }

  void show_about() {
    const auto& id = context_.identity;
    GtkWidget* about = gtk_about_dialog_new();
    gtk_about_dialog_set_program_name(GTK_ABOUT_DIALOG(about), id.product_name.c_str());
    gtk_about_dialog_set_version(GTK_ABOUT_DIALOG(about), id.version.c_str());
    gtk_about_dialog_set_comments(GTK_ABOUT_DIALOG(about), id.description.c_str());
    if (GdkPixbuf* icon = gtk_window_get_icon(GTK_WINDOW(window_.window_)))
      gtk_about_dialog_set_logo(GTK_ABOUT_DIALOG(about), icon);
    gtk_window_set_transient_for(GTK_WINDOW(about), GTK_WINDOW(window_.window_));
    gtk_window_set_modal(GTK_WINDOW(about), TRUE);
    g_signal_connect(about, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(about);
  }

  static std::pair<std::string, std::string> standard_item(MenuItem::Kind kind, const std::string& product) {
    switch (kind) {
      case MenuItem::Kind::About: return {"About " + product, ""};
      case MenuItem::Kind::Quit: return {"Quit " + product, "CmdOrCtrl+Q"};
      case MenuItem::Kind::CloseWindow: return {"Close Window", "CmdOrCtrl+W"};
      case MenuItem::Kind::Undo: return {"Undo", "CmdOrCtrl+Z"};
      case MenuItem::Kind::Redo: return {"Redo", "CmdOrCtrl+Shift+Z"};
      case MenuItem::Kind::Cut: return {"Cut", "CmdOrCtrl+X"};
      case MenuItem::Kind::Copy: return {"Copy", "CmdOrCtrl+C"};
      case MenuItem::Kind::Paste: return {"Paste", "CmdOrCtrl+V"};
      case MenuItem::Kind::SelectAll: return {"Select All", "CmdOrCtrl+A"};
      default: return {"", ""};
    }
  }

  void install_menu(const Menu& menu) {
    for (const auto& sub : menu.submenus) {
      GtkWidget* top = gtk_menu_item_new_with_label(sub.title.c_str());
      GtkWidget* list = gtk_menu_new();
      gtk_menu_set_accel_group(GTK_MENU(list), accel_);
      for (const auto& item : sub.items) {
        GtkWidget* widget;
        if (item.kind == MenuItem::Kind::Separator) {
          widget = gtk_separator_menu_item_new();
        } else {
          auto [default_text, default_accel] = standard_item(item.kind, context_.identity.product_name);
          const std::string& text = item.text.empty() ? default_text : item.text;
          const std::string& accel_text = item.accelerator.empty() ? default_accel : item.accelerator;
          widget = gtk_menu_item_new_with_label(text.c_str());
          if (auto acc = parse_accelerator(accel_text)) add_accelerator(widget, *acc);
          auto* action = new ItemAction{this, item};
          g_signal_connect_data(widget, "activate", G_CALLBACK(&GtkApp::on_menu_activate), action,
                                [](gpointer p, GClosure*) { delete static_cast<ItemAction*>(p); }, GConnectFlags(0));
        }
        gtk_widget_set_sensitive(widget, item.enabled);
        gtk_menu_shell_append(GTK_MENU_SHELL(list), widget);
      }
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), list);
      gtk_widget_set_sensitive(top, sub.enabled);
      gtk_menu_shell_append(GTK_MENU_SHELL(menubar_), top);
    }
  }

  config::AppContext context_;
  std::string key_;
  Handlers handlers_;
  WorkerPool pool_;
  GtkWindow* parent_ = nullptr;
  GtkDialogs dialogs_;
  GtkClipboardService clipboard_;
  GtkWindowHandle window_;
  GtkWidget* menubar_ = nullptr;
  GtkAccelGroup* accel_ = nullptr;
  RunEventHandler on_run_event_;
  bool own_load_pending_ = false;
  bool restart_ = false;
  int exit_code_ = 0;
};

class GtkBuilder : public Builder {
 public:
  GtkBuilder() : key_(make_run_key()) {}
  void register_file_dialogs() override { handlers_.dialogs = true; }
  void register_clipboard() override { handlers_.clipboard = true; }
  void set_command_handler(CommandHandler handler) override { handlers_.command = std::move(handler); }
  void add_window_event_handler(WindowEventHandler handler) override {
    handlers_.window_events.push_back(std::move(handler));
  }
  void set_menu_builder(MenuBuilder builder) override { handlers_.menu = std::move(builder); }
  void add_menu_event_handler(MenuEventHandler handler) override {
    handlers_.menu_events.push_back(std::move(handler));
  }
  std::unique_ptr<Application> build(const config::AppContext& context) override {
    auto app = std::make_unique<GtkApp>(context, key_, std::move(handlers_));
    app->build();
    return app;
  }

 private:
  std::string key_;
  Handlers handlers_;
};

}  // namespace

std::unique_ptr<Builder> make_builder() { return std::make_unique<GtkBuilder>(); }

}  // namespace shell::gtk
