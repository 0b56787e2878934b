// The file name a save dialog is offered for a name the page passes. Both
// the shell's dialog.save and the host's save command use it; GTK-free.
#pragma once

#include <string>
#include <string_view>

namespace common {

// Only the last component of the page's path, so "../../x" or "~/x" cannot
// name a folder of their own, and without leading dots, so a title such as
// "../x" never suggests a hidden file, and with no control character (C0,
// DEL, C1) and no bidirectional control. Empty when nothing is left.
std::string suggested_file_name(std::string_view suggestion);

// `name` without its control and bidirectional control characters (UTF-8).
std::string without_controls(std::string_view name);

}  // namespace common
