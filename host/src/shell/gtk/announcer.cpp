#include "shell/gtk/announcer.h"

namespace shell::gtk {
namespace {

// Enough for a screen reader still reading the one before.
constexpr std::size_t kLines = 3;

}  // namespace

void Announcer::attach(GtkBox* box) {
  holder_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_end(box, holder_, FALSE, FALSE, 0);
  for (std::size_t i = 0; i < kLines; ++i) {
    GtkWidget* line = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // An info bar, the in-window message a screen reader presents as it is
    // shown, by its name alone; a notification or an alert would be read with
    // its role's word before each text.
    atk_object_set_role(gtk_widget_get_accessible(line), ATK_ROLE_INFO_BAR);
    // Shown only with a text: not by the window's showing everything.
    gtk_widget_set_no_show_all(line, TRUE);
    gtk_box_pack_end(GTK_BOX(holder_), line, FALSE, FALSE, 0);
    lines_.push_back(line);
  }
}

void Announcer::announce(const std::string& text) {
  if (!holder_ || text.empty()) return;
  // The line the longest ago is hidden, named anew and shown again: a screen
  // reader is told it is shown with its new name, by fewer events than a new
  // widget made (and one destroyed) for each text.
  GtkWidget* line = lines_[next_];
  next_ = (next_ + 1) % lines_.size();
  gtk_widget_hide(line);
  atk_object_set_name(gtk_widget_get_accessible(line), text.c_str());
  gtk_widget_show(line);
  gtk_widget_show(holder_);
}

}  // namespace shell::gtk
