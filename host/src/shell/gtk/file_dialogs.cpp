/*
 * Shows the native file choosers for a caller on another thread and blocks that caller until there
 * is an answer. run allocates a Pending that holds the promise, queues the dialog's setup on the
 * main loop and waits on the future. Three paths fulfil the promise and delete the Pending: a
 * changed page generation before the dialog shows, on_response, and the abort handed to
 * PageDialogs. A save that lands on a local path is recorded in SaveFolders, so the next save of
 * that kind opens in that folder.
 */
#include "shell/gtk/file_dialogs.h"

#include <filesystem>
#include <future>
#include <stdexcept>
#include <system_error>

#include "shell/gtk/main_loop.h"

namespace shell::gtk {
namespace {

// Heap-held because it must outlive run's setup lambda; freed by whichever path sets the answer,
// right after set_value.
struct Pending {
  std::promise<std::optional<PickedLocation>> answer;
  SaveFolders* save_folders = nullptr;  // a save dialog's, to learn where the file went
  std::string suggested;
  PageDialogs* page_dialogs = nullptr;
};

// The XDG documents folder, else ~/Documents, else the home folder.
std::filesystem::path documents_folder() {
  const std::filesystem::path home = g_get_home_dir();
  const char* xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  // An unset XDG folder gives an empty path, which the check skips.
  for (const auto& folder : {xdg ? std::filesystem::path(xdg) : std::filesystem::path(), home / "Documents"}) {
    std::error_code error;
    if (!folder.empty() && std::filesystem::is_directory(folder, error)) return folder;
  }
  return home;
}

// No file chosen gives nullopt; a file with a local path is kept as that path, otherwise as its
// URI, empty if GIO has none.
std::optional<PickedLocation> picked_of(GtkFileChooser* chooser) {
  GFile* file = gtk_file_chooser_get_file(chooser);
  if (!file) return std::nullopt;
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
  // gtk_file_chooser_get_file returns a new reference, released once the path or URI has been
  // copied.
  g_object_unref(file);
  return loc;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  // Escape answers DELETE_EVENT here: every answer but accept is a cancel.
  auto picked = response == GTK_RESPONSE_ACCEPT ? picked_of(GTK_FILE_CHOOSER(dialog)) : std::nullopt;
  // Only local saves are recorded, and this runs on the main loop, as save_folders_ requires.
  if (picked && picked->is_local && pending->save_folders)
    pending->save_folders->saved(pending->suggested, picked->path);
  pending->answer.set_value(std::move(picked));
  pending->page_dialogs->answered(dialog);
  delete pending;
  release_later(dialog);
}

}  // namespace

std::optional<PickedLocation> GtkDialogs::pick_folder(const std::string& title) {
  return run(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, title, std::nullopt, "");
}
std::optional<PickedLocation> GtkDialogs::pick_file(const FileFilter& filter) {
  return run(GTK_FILE_CHOOSER_ACTION_OPEN, "Open", filter, "");
}
std::optional<PickedLocation> GtkDialogs::save_file(const std::string& suggested_name) {
  return run(GTK_FILE_CHOOSER_ACTION_SAVE, "Save As", std::nullopt, suggested_name);
}

std::optional<PickedLocation> GtkDialogs::run(GtkFileChooserAction action, std::string title,
                                              std::optional<FileFilter> filter, std::string suggested) {
  // Waiting on the main thread could never end: the dialog is set up and answered on that same
  // loop.
  if (on_main_thread()) throw std::logic_error("a file dialog must be awaited off the main thread");
  auto* pending = new Pending;
  pending->page_dialogs = page_dialogs_;
  auto answer = pending->answer.get_future();
  // The page that asked: when its process has ended by the time the dialog
  // could show, it never shows.
  const unsigned asked_by = page_dialogs_->generation();
  run_on_main([this, pending, asked_by, action, title = std::move(title), filter = std::move(filter),
               suggested = std::move(suggested)] {
    // The generation moved on, so the asking page's process has ended: the caller gets a cancel
    // and nothing is shown.
    if (page_dialogs_->generation() != asked_by) {
      pending->answer.set_value(std::nullopt);
      delete pending;
      return;
    }
    GtkFileChooserNative* native =
        gtk_file_chooser_native_new(title.empty() ? nullptr : title.c_str(), *parent_, action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    if (filter) {
      GtkFileFilter* f = gtk_file_filter_new();
      gtk_file_filter_set_name(f, filter->name.c_str());
      // Each extension becomes a glob: png and jpg add *.png and *.jpg under the filter's name.
      for (const auto& ext : filter->extensions) gtk_file_filter_add_pattern(f, ("*." + ext).c_str());
      gtk_file_chooser_add_filter(chooser, f);
    }
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      // Only a save dialog gets save_folders, so on_response records only saves.
      pending->save_folders = &save_folders_;
      pending->suggested = suggested;
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      // The folder that kind of file was last saved in, else the documents folder.
      gtk_file_chooser_set_current_folder(chooser, save_folders_.folder_for(suggested, documents_folder()).c_str());
      gtk_file_chooser_set_current_name(chooser, suggested.c_str());
    } else if (action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER) {
      gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    // Passing pending as user data lets the abort below disconnect exactly this handler by that
    // data.
    g_signal_connect(native, "response", G_CALLBACK(&on_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
    // The abort cancels the dialog without a response, so on_response never runs and the caller
    // gets nullopt.
    page_dialogs_->opened(GTK_NATIVE_DIALOG(native), [native, pending] {
      // Hiding aborts the dialog without a response.
      g_signal_handlers_disconnect_by_data(native, pending);
      gtk_native_dialog_hide(GTK_NATIVE_DIALOG(native));
      pending->answer.set_value(std::nullopt);
      delete pending;
      release_later(GTK_NATIVE_DIALOG(native));
    });
  });
  // Blocks until one of the three paths sets the value.
  return answer.get();
}

}  // namespace shell::gtk
