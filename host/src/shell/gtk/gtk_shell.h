// The application shell over GTK 3 and WebKitGTK.
#pragma once

#include <memory>

#include "shell/shell.h"

namespace shell::gtk {

// A builder with the shell's defaults (page scripts, per-run key).
std::unique_ptr<Builder> make_builder();

}  // namespace shell::gtk
