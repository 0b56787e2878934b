// The close and exit protocol: the window never closes and the application
// never exits on its own account until the page has settled its work.
#pragma once

#include <atomic>

#include "shell/shell.h"

namespace host {

// Set only by quorlin_close; never cleared.
extern std::atomic<bool> exit_allowed;

void on_close_requested(shell::App& app, shell::Window& window, shell::WindowEvent& event);
void on_exit_requested(shell::App& app, shell::RunEvent& event);
// The body of the synchronous command quorlin_close.
void quorlin_close(shell::App& app);

}  // namespace host
