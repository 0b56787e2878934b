// The native dialogs open for the page shown now. When its web process ends
// nobody is left to take their answers, and the reloaded page asks its own
// questions: each is dismissed, answering as cancelled. Main loop only, but
// for generation(), which a dialog task reads before it asks for a dialog.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <functional>
#include <vector>

namespace shell::gtk {

class PageDialogs {
 public:
  // A dialog now showing; `cancel` answers its waiting caller as cancelled
  // (the dialog is already hidden when it runs) and releases it.
  void opened(GtkNativeDialog* dialog, std::function<void()> cancel);
  // The dialog has been answered by the writer: nothing is left to dismiss.
  void answered(GtkNativeDialog* dialog);
  // Hides every dialog of the ended page and answers each as cancelled; a
  // dialog asked for before this and not yet shown is never shown.
  void dismiss_all();
  unsigned generation() const { return generation_.load(); }

 private:
  struct Open {
    GtkNativeDialog* dialog;
    std::function<void()> cancel;
  };
  std::vector<Open> open_;
  std::atomic<unsigned> generation_{0};
};

}  // namespace shell::gtk
