// The command dispatcher: every page call addressed to the system's own
// commands arrives here.
#pragma once

#include <stdexcept>

#include "shell/shell.h"

namespace host {

// A command body's failure; what() is the text the page receives.
struct CommandFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// True when the name is one of the system's commands (the call is or will be
// answered); false leaves the call to the shell.
bool command_router(shell::App& app, shell::Call& call);

}  // namespace host
