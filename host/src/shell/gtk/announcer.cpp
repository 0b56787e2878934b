#include "shell/gtk/announcer.h"

#include <algorithm>

namespace shell::gtk {
namespace {

// Made with the window, enough for the texts of one step.
constexpr std::size_t kFirstLines = 3;
// However many texts come at once, the widgets stay few.
constexpr std::size_t kMostLines = 12;
// How long a text stays readable before its widget may take another: a
// screen reader on a loaded machine reaches an event seconds after it.
constexpr std::int64_t kKeepUs = 15 * G_USEC_PER_SEC;

}  // namespace

void Announcer::attach(GtkBox* box) {
  holder_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_end(box, holder_, FALSE, FALSE, 0);
  for (std::size_t i = 0; i < kFirstLines; ++i) add_line();
}

void Announcer::add_line() {
  GtkWidget* line = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // An info bar, the in-window message a screen reader presents as it is
  // shown, by its name alone; a notification or an alert would be read with
  // its role's word before each text.
  atk_object_set_role(gtk_widget_get_accessible(line), ATK_ROLE_INFO_BAR);
  // Shown only with a text: not by the window's showing everything.
  gtk_widget_set_no_show_all(line, TRUE);
  gtk_box_pack_end(GTK_BOX(holder_), line, FALSE, FALSE, 0);
  lines_.push_back({line, 0});
}

void Announcer::announce(const std::string& text) {
  if (!holder_ || text.empty()) return;
  const std::int64_t now = g_get_monotonic_time();
  // The widget whose text was shown the longest ago takes the new one,
  // unless that text is recent and another widget may still be made.
  auto oldest = std::min_element(lines_.begin(), lines_.end(),
                                 [](const Line& a, const Line& b) { return a.shown_at < b.shown_at; });
  Line* line = &*oldest;
  if (line->shown_at != 0 && now - line->shown_at < kKeepUs && lines_.size() < kMostLines) {
    add_line();
    line = &lines_.back();
  }
  gtk_widget_hide(line->widget);
  atk_object_set_name(gtk_widget_get_accessible(line->widget), text.c_str());
  gtk_widget_show(line->widget);
  line->shown_at = now;
  gtk_widget_show(holder_);
}

}  // namespace shell::gtk
