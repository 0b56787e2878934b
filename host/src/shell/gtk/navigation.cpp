#include "shell/gtk/navigation.h"

#include <string>

#include "shell/gtk/gtk_app.h"
#include "shell/gtk/main_loop.h"
#include "shell/gtk/page_server.h"

namespace shell::gtk {
namespace {

// Every load is blocked, then the page's own scheme, data: and blob: are let
// through (and about:blank, the empty document a web view starts with). So
// fetch, images, WebSockets, beacons and workers' requests to http, https,
// ws, wss, ftp, file or anything else never leave the web process, and no
// host name is ever looked up.
constexpr const char* kRules = R"([
  {"trigger": {"url-filter": ".*"}, "action": {"type": "block"}},
  {"trigger": {"url-filter": "^quorlin:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^data:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^blob:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^about:blank$"}, "action": {"type": "ignore-previous-rules"}}
])";

gboolean on_drag_drop(GtkWidget*, GdkDragContext* drag, gint, gint, guint time, gpointer) {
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

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* app = static_cast<GtkApp*>(data);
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
  if (app->own_load_pending_) {
    app->own_load_pending_ = false;
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // A navigation within the current document (a fragment) stays as it is.
  if (const char* current = webkit_web_view_get_uri(app->window_.view_)) {
    const std::string here(current), base = here.substr(0, here.find('#'));
    if (target.find('#') != std::string::npos && target.substr(0, target.find('#')) == base) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
  }
  // A reload or any other load of the page goes the one-piece way too.
  webkit_policy_decision_ignore(decision);
  run_on_main([app] {
    if (app->window_.view_) load_page(*app);
  }, When::Later);
  return TRUE;
}

}  // namespace

void connect_navigation(GtkApp& app, WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(&on_decide_policy), &app);
  if (app.context_.window.file_drop_enabled) g_signal_connect(view, "drag-drop", G_CALLBACK(&on_drag_drop), &app);
}

void install_request_filter(WebKitUserContentManager* content, const std::string& store_dir) {
  struct Compile {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    WebKitUserContentFilter* filter = nullptr;
    std::string error;
  } job;
  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(store_dir.c_str());
  GBytes* rules = g_bytes_new_static(kRules, std::char_traits<char>::length(kRules));
  webkit_user_content_filter_store_save(
      store, "quorlin-requests", rules, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* job = static_cast<Compile*>(data);
        GError* error = nullptr;
        job->filter =
            webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
        if (error) {
          job->error = error->message;
          g_error_free(error);
        }
        g_main_loop_quit(job->loop);
      },
      &job);
  // Start-up waits for it: no page may load before the filter is in place.
  g_main_loop_run(job.loop);
  g_main_loop_unref(job.loop);
  g_bytes_unref(rules);
  g_object_unref(store);
  if (!job.filter) throw BuildError("the request filter could not be compiled: " + job.error);
  webkit_user_content_manager_add_filter(content, job.filter);
  webkit_user_content_filter_unref(job.filter);
}

}  // namespace shell::gtk
