#include "shell/gtk/page_dialogs.h"

#include <algorithm>

namespace shell::gtk {

void PageDialogs::opened(GtkNativeDialog* dialog, std::function<void()> cancel) {
  open_.push_back({dialog, std::move(cancel)});
}

void PageDialogs::answered(GtkNativeDialog* dialog) {
  std::erase_if(open_, [dialog](const Open& o) { return o.dialog == dialog; });
}

void PageDialogs::dismiss_all() {
  generation_.fetch_add(1);
  std::vector<Open> ending;
  ending.swap(open_);
  for (auto& o : ending) {
    // Hiding aborts the dialog without a response signal.
    gtk_native_dialog_hide(o.dialog);
    o.cancel();
  }
}

}  // namespace shell::gtk
