// Texts for a screen reader to speak, with no visible trace in the window.
#pragma once

#include <gtk/gtk.h>

#include <deque>
#include <string>

namespace shell::gtk {

// Each text becomes a new, empty widget whose accessible object is an
// in-window message named by the text; its becoming shown is what a screen
// reader presents. A fresh widget per text, so a quick second text never
// renames one a screen reader has not read yet; the oldest go once a few
// newer ones stand. The widgets take no room and draw nothing.
class Announcer {
 public:
  // Packs the widgets' holder at the end of the window's box.
  void attach(GtkBox* box);
  void announce(const std::string& text);

 private:
  GtkWidget* holder_ = nullptr;
  std::deque<GtkWidget*> shown_;
};

}  // namespace shell::gtk
