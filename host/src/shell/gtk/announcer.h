// Texts for a screen reader to speak, with no visible trace in the window.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <string>
#include <vector>

namespace shell::gtk {

// Each text is shown as an empty widget whose accessible object is an
// in-window message named by the text; its becoming shown is what a screen
// reader presents. A few such widgets take the texts in turn, so a quick
// second text never renames one a screen reader has not read yet; each is
// hidden and shown again for its next text. The widgets take no room and
// draw nothing.
class Announcer {
 public:
  // Packs the widgets' holder at the end of the window's box.
  void attach(GtkBox* box);
  void announce(const std::string& text);

 private:
  GtkWidget* holder_ = nullptr;
  std::vector<GtkWidget*> lines_;
  std::size_t next_ = 0;
};

}  // namespace shell::gtk
