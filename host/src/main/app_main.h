// Program start-up: assembles the shell, builds the application context on a
// thread of its own, builds the application and runs the event loop.
#pragma once

#include <functional>

#include "config/app_context.h"
#include "shell/shell.h"

namespace host {

struct StartupHooks {
  shell::BuilderFactory make_builder;                // the shell's builder with its defaults
  std::function<config::AppContext()> build_context;  // the generated application context
  shell::MenuBuilder build_menu;                     // the native menu
};

// Never returns: the process ends in the event loop or with status 101.
[[noreturn]] void app_main(const StartupHooks& hooks);

// The exit status of every fatal start-up path.
inline constexpr int kFatalExitStatus = 101;

}  // namespace host
