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

// Releases a native dialog after the key or click that answered it has been
// handled: freeing it inside its own event leaves GTK a dead widget.
void release_later(GtkNativeDialog* dialog);

class PageDialogs {
 public:
  // A dialog now showing; `dismiss` hides it, answers its waiting caller as
  // cancelled and releases it.
  void opened(gpointer dialog, std::function<void()> dismiss);
  // The dialog has been answered by the writer: nothing is left to dismiss.
  void answered(gpointer dialog);
  // Dismisses every dialog of the ended page; a dialog asked for before this
  // and not yet shown is never shown.
  void dismiss_all();
  unsigned generation() const { return generation_.load(); }

 private:
  struct Open {
    gpointer dialog;
    std::function<void()> dismiss;
  };
  std::vector<Open> open_;
  std::atomic<unsigned> generation_{0};
};

}  // namespace shell::gtk
