// Texts for a screen reader to speak, with no visible trace in the window.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <vector>

namespace shell::gtk {

// Each text is shown as an empty widget whose accessible object is an
// in-window message named by the text; its becoming shown is what a screen
// reader presents. A screen reader reads the name when it comes to the
// event, which on a busy machine is seconds later: a widget keeps its text
// for a while before it takes another, and a burst of texts is given more
// widgets. Each is hidden and shown again for its next text, which costs
// fewer events than a widget made and one destroyed. The widgets take no
// room and draw nothing.
class Announcer {
 public:
  // Packs the widgets' holder at the end of the window's box.
  void attach(GtkBox* box);
  void announce(const std::string& text);

 private:
  struct Line {
    GtkWidget* widget;
    std::int64_t shown_at;  // monotonic µs; 0 for never shown
  };
  void add_line();

  GtkWidget* holder_ = nullptr;
  std::vector<Line> lines_;
};

}  // namespace shell::gtk
