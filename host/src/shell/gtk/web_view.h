// The window "main" and its web view, set up from the application context.
#pragma once

namespace shell::gtk {

class GtkApp;

// Creates the window, the web view with its context, browser storage, page
// scripts, request filter and settings, and the menu bar's place.
void create_window(GtkApp& app);

}  // namespace shell::gtk
