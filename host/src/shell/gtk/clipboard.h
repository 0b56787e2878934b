// The system's general clipboard.
#pragma once

#include <gtk/gtk.h>

#include <mutex>

#include "shell/shell.h"

namespace shell::gtk {

class GtkClipboardService : public Clipboard {
 public:
  void open();  // once, when the application is built
  std::optional<std::string> open_error() const override { return open_error_; }
  std::optional<std::string> write_text(const std::string& text) override;
  // Hands the text to a clipboard manager so it outlives the process.
  void store();

 private:
  GtkClipboard* clipboard_ = nullptr;
  std::optional<std::string> open_error_;
  std::mutex mu_;
};

}  // namespace shell::gtk
