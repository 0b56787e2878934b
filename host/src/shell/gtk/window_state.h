// The window "main" as the host and the built-ins see it: its label and
// page zoom (shell::Window), and what the built-ins read and set of it
// (shell::WindowState).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/builtins.h"
#include "shell/shell.h"

namespace shell::gtk {

class GtkWindowHandle : public Window, public WindowState {
 public:
  // Window
  std::string label() const override { return label_; }
  bool set_zoom(double factor, std::string& error) override;
  void reload_page() override {
    if (view_ && reload_) reload_();
  }

  // WindowState
  std::string title() const override;
  void set_title(const std::string& title) override;
  bool dark_theme() const override;
  int scale_factor() const override;
  Size inner_size() const override;
  Size outer_size() const override;
  Point position() const override;
  std::optional<Monitor> current_monitor() const override;
  std::optional<Monitor> primary_monitor() const override;
  std::optional<Monitor> monitor_at(Point point) const override;
  std::vector<Monitor> monitors() const override;
  Point cursor() const override;
  bool flag(Flag flag) const override;

  GtkWindow* gtk_window() const { return window_ ? GTK_WINDOW(window_) : nullptr; }

  std::string label_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::function<void()> reload_;  // loads the page as start-up does
};

}  // namespace shell::gtk
