#include "shell/gtk/announcer.h"

namespace shell::gtk {
namespace {

// Enough for a screen reader still reading the one before.
constexpr std::size_t kKept = 3;

}  // namespace

void Announcer::attach(GtkBox* box) {
  holder_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_end(box, holder_, FALSE, FALSE, 0);
}

void Announcer::announce(const std::string& text) {
  if (!holder_ || text.empty()) return;
  GtkWidget* line = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  AtkObject* accessible = gtk_widget_get_accessible(line);
  // An info bar, the in-window message a screen reader presents as it is
  // shown, by its name alone; a notification or an alert would be read with
  // its role's word before each text.
  atk_object_set_role(accessible, ATK_ROLE_INFO_BAR);
  atk_object_set_name(accessible, text.c_str());
  gtk_box_pack_end(GTK_BOX(holder_), line, FALSE, FALSE, 0);
  gtk_widget_show(line);
  gtk_widget_show(holder_);
  shown_.push_back(line);
  while (shown_.size() > kKept) {
    gtk_widget_destroy(shown_.front());
    shown_.pop_front();
  }
}

}  // namespace shell::gtk
