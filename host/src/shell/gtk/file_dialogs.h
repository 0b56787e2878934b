// The native folder, open and save dialogs (GtkFileChooserNative).
#pragma once

#include <gtk/gtk.h>

#include "shell/save_folders.h"
#include "shell/gtk/page_dialogs.h"
#include "shell/shell.h"

namespace shell::gtk {

// Each dialog is shown on the main loop; the caller, a dialog task's own
// thread, waits for the writer's answer. A folder picker opens on the home
// folder; a save dialog in the folder that kind of file was last saved in,
// else the documents folder. Left to GTK, both open on "Recent" or on the
// process's working folder, where a name typed alone cannot be saved.
class GtkDialogs : public FileDialogs {
 public:
  GtkDialogs(GtkWindow** parent, PageDialogs* page_dialogs) : parent_(parent), page_dialogs_(page_dialogs) {}
  std::optional<PickedLocation> pick_folder(const std::string& title) override;
  std::optional<PickedLocation> pick_file(const FileFilter& filter) override;
  std::optional<PickedLocation> save_file(const std::string& suggested_name) override;

 private:
  std::optional<PickedLocation> run(GtkFileChooserAction action, std::string title, std::optional<FileFilter> filter,
                                    std::string suggested);
  GtkWindow** parent_;
  SaveFolders save_folders_;  // on the main loop only
  PageDialogs* page_dialogs_;
};

}  // namespace shell::gtk
