/*
 * Replaces WebKit's file chooser for the page's file inputs with a modal native chooser.
 * on_run_file_chooser references the request in a heap Chooser, shows the dialog and registers a
 * dismiss action with PageDialogs. The response handler or that action, which disconnects the
 * handler first, then calls finish, which hands the page the mapped paths or a cancel, drops the
 * request, frees the Chooser and releases the dialog later.
 */
#include "shell/gtk/page_file_chooser.h"

#include <sys/stat.h>

#include <vector>

#include "shell/gtk/gtk_app.h"

namespace shell::gtk {
namespace {

// Under a file, not a folder: opening it fails with ENOTDIR, for root too.
constexpr const char* kFailsAtOnce = "/dev/null/";

struct Chooser {
  WebKitFileChooserRequest* request;
  PageDialogs* page_dialogs;
};

void finish(Chooser* chooser, GtkNativeDialog* dialog, bool accepted) {
  if (accepted) {
    std::vector<std::string> paths;
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    // A regular file such as /home/a/notes.txt stays as it is, while a FIFO at /tmp/pipe becomes
    // /dev/null/pipe.
    for (GSList* n = names; n; n = n->next) paths.push_back(page_readable_path(static_cast<const char*>(n->data)));
    g_slist_free_full(names, g_free);
    // argv points into paths, which must outlive the select_files call; the trailing null ends the
    // list.
    std::vector<const char*> argv;
    for (const auto& p : paths) argv.push_back(p.c_str());
    argv.push_back(nullptr);
    webkit_file_chooser_request_select_files(chooser->request, argv.data());
  } else {
    webkit_file_chooser_request_cancel(chooser->request);
  }
  g_object_unref(chooser->request);
  delete chooser;
  // Released after this handler returns, since finish runs inside the dialog's own response.
  release_later(dialog);
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* chooser = static_cast<Chooser*>(data);
  chooser->page_dialogs->answered(dialog);
  // Escape answers DELETE_EVENT here: every answer but accept is a cancel.
  finish(chooser, dialog, response == GTK_RESPONSE_ACCEPT);
}

gboolean on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
  auto* app = static_cast<GtkApp*>(data);
  const bool many = webkit_file_chooser_request_get_select_multiple(request);
  GtkFileChooserNative* native = gtk_file_chooser_native_new(many ? "Select Files" : "Select File",
                                                             app->window_.gtk_window(), GTK_FILE_CHOOSER_ACTION_OPEN,
                                                             nullptr, nullptr);
  GtkFileChooser* files = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_select_multiple(files, many);
  if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request))
    gtk_file_chooser_set_filter(files, filter);
  if (const gchar* const* selected = webkit_file_chooser_request_get_selected_files(request); selected && selected[0])
    gtk_file_chooser_select_filename(files, selected[0]);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  // Referenced here and unreferenced in finish, so the request lives as long as the dialog is
  // open.
  auto* chooser = new Chooser{WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request)), &app->page_dialogs_};
  g_signal_connect(native, "response", G_CALLBACK(&on_response), chooser);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
  app->page_dialogs_.opened(GTK_NATIVE_DIALOG(native), [native, chooser] {
    // Hiding aborts the dialog without a response.
    g_signal_handlers_disconnect_by_data(native, chooser);
    gtk_native_dialog_hide(GTK_NATIVE_DIALOG(native));
    finish(chooser, GTK_NATIVE_DIALOG(native), false);
  });
  return TRUE;
}

}  // namespace

std::string page_readable_path(const std::string& chosen) {
  struct stat st;
  // Only metadata: looking at a FIFO never waits.
  if (::stat(chosen.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return chosen;
  const auto slash = chosen.find_last_of('/');
  // A failed stat, such as a file removed after it was chosen, takes this branch too; a name with
  // no slash is kept whole.
  return kFailsAtOnce + (slash == std::string::npos ? chosen : chosen.substr(slash + 1));
}

void connect_page_file_chooser(GtkApp& app, WebKitWebView* view) {
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(&on_run_file_chooser), &app);
}

}  // namespace shell::gtk
