// The native menu bar rendered from the host's menu, its accelerators, and
// the standard items (About, Quit, Close, the editing commands).
#pragma once

#include "shell/shell.h"

namespace shell::gtk {

class GtkApp;

void install_menu(GtkApp& app, const Menu& menu);

}  // namespace shell::gtk
