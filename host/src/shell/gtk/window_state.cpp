/*
 * Answers the built-ins' questions about the window and its web view by reading GTK and GDK state
 * each time it is asked, keeping no copy of its own. Every monitor query goes through monitor_of,
 * which turns a GdkMonitor into a Monitor and yields nullopt for a null one. That way a missing
 * display, or a window that has no GdkWindow yet, comes back as "no monitor". Several methods
 * check for a missing display, seat or GdkWindow and fall back to zero, empty or false values.
 */
#include "shell/gtk/window_state.h"

namespace shell::gtk {
namespace {

// Copies the monitor's geometry and integer scale factor. The name stays empty when GDK reports no
// model.
std::optional<Monitor> monitor_of(GdkMonitor* m) {
  if (!m) return std::nullopt;
  GdkRectangle r;
  gdk_monitor_get_geometry(m, &r);
  const char* model = gdk_monitor_get_model(m);
  Monitor out;
  if (model) out.name = model;
  out.position = {r.x, r.y};
  out.size = {r.width, r.height};
  out.scale = gdk_monitor_get_scale_factor(m);
  return out;
}

}  // namespace

bool GtkWindowHandle::set_zoom(double factor, std::string& error) {
  if (!view_) {
    error = "the web view is gone";
    return false;
  }
  // The negated comparison also rejects NaN, since every comparison with NaN is false. So 0, -1
  // and NaN fail, 100 passes and 100.5 fails.
  if (!(factor > 0.0) || factor > 100.0) {
    error = "invalid zoom factor";
    return false;
  }
  webkit_web_view_set_zoom_level(view_, factor);
  return true;
}

std::string GtkWindowHandle::title() const {
  const char* t = gtk_window_get_title(gtk_window());
  // gtk_window_get_title gives null for a window without a title, and a std::string cannot be
  // built from null, so the empty string is returned instead.
  return t ? t : "";
}

void GtkWindowHandle::set_title(const std::string& title) { gtk_window_set_title(gtk_window(), title.c_str()); }

bool GtkWindowHandle::dark_theme() const {
  gboolean dark = FALSE;
  gchar* theme_name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &theme_name,
               nullptr);
  // Dark when either the preference flag is set or the theme name ends in "dark", as in
  // "Example-dark". The caller owns the name g_object_get returns, so it is freed here.
  const bool is_dark = dark || (theme_name && g_str_has_suffix(theme_name, "dark"));
  g_free(theme_name);
  return is_dark;
}

int GtkWindowHandle::scale_factor() const { return gtk_widget_get_scale_factor(window_); }

Size GtkWindowHandle::inner_size() const {
  GtkAllocation a;
  // The size is the web view's allocation rather than the whole window's, so it measures only the
  // area the page gets.
  gtk_widget_get_allocation(GTK_WIDGET(view_), &a);
  return {a.width, a.height};
}

Size GtkWindowHandle::outer_size() const {
  int w = 0, h = 0;
  gtk_window_get_size(gtk_window(), &w, &h);
  return {w, h};
}

Point GtkWindowHandle::position() const {
  int x = 0, y = 0;
  gtk_window_get_position(gtk_window(), &x, &y);
  return {x, y};
}

std::optional<Monitor> GtkWindowHandle::current_monitor() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkWindow* gw = gtk_widget_get_window(window_);
  // Without a default display or a GdkWindow, null reaches monitor_of and the result is nullopt.
  return monitor_of(display && gw ? gdk_display_get_monitor_at_window(display, gw) : nullptr);
}

std::optional<Monitor> GtkWindowHandle::primary_monitor() const {
  GdkDisplay* display = gdk_display_get_default();
  return monitor_of(display ? gdk_display_get_primary_monitor(display) : nullptr);
}

std::optional<Monitor> GtkWindowHandle::monitor_at(Point p) const {
  GdkDisplay* display = gdk_display_get_default();
  return monitor_of(display ? gdk_display_get_monitor_at_point(display, p.x, p.y) : nullptr);
}

std::vector<Monitor> GtkWindowHandle::monitors() const {
  std::vector<Monitor> out;
  GdkDisplay* display = gdk_display_get_default();
  // The display check sits in the loop condition, so with no display the list is empty. Monitors
  // that monitor_of cannot read are skipped rather than added.
  for (int i = 0; display && i < gdk_display_get_n_monitors(display); ++i)
    if (auto m = monitor_of(gdk_display_get_monitor(display, i))) out.push_back(*m);
  return out;
}

Point GtkWindowHandle::cursor() const {
  int x = 0, y = 0;
  GdkDisplay* display = gdk_display_get_default();
  // With no display or no default seat the cursor reads as (0, 0).
  if (GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr)
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
  return {x, y};
}

bool GtkWindowHandle::flag(Flag f) const {
  GtkWindow* win = gtk_window();
  GdkWindow* gw = gtk_widget_get_window(window_);
  // Without a GdkWindow the state is empty. Fullscreen, Minimized, Maximized and AlwaysOnTop then
  // read false, while the other flags still come from the GtkWindow.
  const GdkWindowState state = gw ? gdk_window_get_state(gw) : GdkWindowState(0);
  switch (f) {
    case Flag::Fullscreen: return (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    case Flag::Minimized: return (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    case Flag::Maximized: return (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    case Flag::Focused: return gtk_window_is_active(win) != FALSE;
    case Flag::Decorated: return gtk_window_get_decorated(win) != FALSE;
    case Flag::Resizable: return gtk_window_get_resizable(win) != FALSE;
    case Flag::Visible: return gtk_widget_get_visible(window_) != FALSE;
    case Flag::Enabled: return gtk_widget_get_sensitive(window_) != FALSE;
    case Flag::AlwaysOnTop: return (state & GDK_WINDOW_STATE_ABOVE) != 0;
  }
  // Reached only for a Flag value that none of the cases above handles.
  return false;
}

}  // namespace shell::gtk
