/*
 * Tracks the native dialogs open for the current page, each with the action that dismisses it;
 * dismiss_all bumps the generation, then runs every action.
 */
#include "shell/gtk/page_dialogs.h"

#include <algorithm>

namespace shell::gtk {

void release_later(GtkNativeDialog* dialog) {
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, [](gpointer d) -> gboolean {
    g_object_unref(d);
    return G_SOURCE_REMOVE;
  }, dialog, nullptr);
}

void PageDialogs::opened(gpointer dialog, std::function<void()> dismiss) {
  open_.push_back({dialog, std::move(dismiss)});
}

void PageDialogs::answered(gpointer dialog) {
  std::erase_if(open_, [dialog](const Open& o) { return o.dialog == dialog; });
}

void PageDialogs::dismiss_all() {
  generation_.fetch_add(1);
  std::vector<Open> ending;
  // Swapped out first, so an action that calls opened() or answered() leaves the loop's list
  // untouched.
  ending.swap(open_);
  for (auto& o : ending) o.dismiss();
}

}  // namespace shell::gtk
