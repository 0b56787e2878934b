/*
 * Wraps GTK's general clipboard: open looks it up once, write_text sets text on the main loop and
 * returns an error message or nothing on success, and store, run when the app finishes, hands the
 * text to a clipboard manager.
 */
#include "shell/gtk/clipboard.h"

#include "shell/gtk/main_loop.h"

namespace shell::gtk {

void GtkClipboardService::open() {
  clipboard_ = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!clipboard_) open_error_ = "the system clipboard is not available";
}

std::optional<std::string> GtkClipboardService::write_text(const std::string& text) {
  if (open_error_) return open_error_;
  if (!clipboard_) return std::string("the clipboard service is not set up");
  // Writes take turns; capturing text by reference holds because call_on_main blocks until the
  // lambda has run.
  std::lock_guard lock(mu_);
  return call_on_main<std::optional<std::string>>([&]() -> std::optional<std::string> {
    gtk_clipboard_set_text(clipboard_, text.data(), static_cast<gint>(text.size()));
    // Lets a running clipboard manager keep the text after the exit.
    gtk_clipboard_set_can_store(clipboard_, nullptr, 0);
    return std::nullopt;
  });
}

void GtkClipboardService::store() {
  if (clipboard_) gtk_clipboard_store(clipboard_);
}

}  // namespace shell::gtk
