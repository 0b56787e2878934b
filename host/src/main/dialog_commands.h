// The file dialog commands: open one text file the writer picks, and write a
// text to a file the writer names. Both run inside a task and block it while
// the dialog is open.
#pragma once

#include <string>
#include <string_view>

#include "shell/shell.h"

namespace host {

// The open dialog's one filter entry.
shell::FileFilter open_file_filter();

// quorlin_open_file: the OpenedFile as compact JSON ({"name","content"}), or
// "null" when the writer cancels. Throws CommandFailure.
std::string cmd_open_file(shell::App& app);

// quorlin_save_as: the written file's name (the last component of the
// chosen path) as a JSON string, or "false" when the writer cancels. Throws
// CommandFailure.
std::string cmd_save_as(shell::App& app, const std::string& name, const std::string& content);

}  // namespace host
