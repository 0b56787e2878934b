/*
 * Starts the program in a fixed order: the shell builder from the hooks, then its dialogs,
 * clipboard, command router, window and menu handlers, then the application context on a thread of
 * its own, then the application and its event loop. Each start-up failure prints one line to
 * stderr and ends the process through fatal, so no destructors or atexit handlers run.
 */
#include "main/app_main.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "main/commands.h"
#include "main/menu.h"
#include "main/protocol.h"

namespace host {
namespace {

// The stack the context build gets, whatever the process's default thread stack is.
constexpr std::size_t kContextStack = 8 * 1024 * 1024;

[[noreturn]] void fatal(const std::string& report) {
  std::fprintf(stderr, "%s\n", report.c_str());
  std::fflush(stderr);
  // _Exit does not flush stdio streams, so the report is flushed first.
  std::_Exit(kFatalExitStatus);
}

// Shared by the caller and the build thread; `build` stays valid because the caller joins the
// thread before it returns.
struct ContextJob {
  const std::function<config::AppContext()>* build;
  std::optional<config::AppContext> result;
};

void* build_context_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  pthread_setname_np(pthread_self(), "gen-context");  // named before it does anything
  try {
    // An exception cannot cross the thread boundary, so each one is caught here and ends the
    // process.
    job->result = (*job->build)();
  } catch (const std::exception& e) {
    fatal(std::string("quorlin: the generated application context failed during creation: ") + e.what());
  } catch (...) {
    fatal("quorlin: the generated application context failed during creation");
  }
  return nullptr;
}

// Step 8: the context is built on its own thread with an 8 MiB stack.
config::AppContext build_context_on_thread(const std::function<config::AppContext()>& build) {
  ContextJob job{&build, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, &build_context_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  // The join comes before `result` is read; any failure has already exited, so `result` holds a
  // value here.
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

}  // namespace

void app_main(const StartupHooks& hooks) {
  std::unique_ptr<shell::Builder> builder;
  try {
    builder = hooks.make_builder();  // 1
  } catch (const std::exception& e) {
    fatal(std::string("quorlin failed to start: ") + e.what());
  }
  builder->register_file_dialogs();  // 2
  builder->register_clipboard();     // 3
  builder->set_command_handler(&command_router);                               // 4
  builder->add_window_event_handler(&on_close_requested);                      // 5
  builder->add_window_event_handler(&on_page_terminated);
  builder->set_menu_builder(hooks.build_menu);                                 // 6
  builder->add_menu_event_handler(MenuEventHandler{});                         // 7
  config::AppContext context = build_context_on_thread(hooks.build_context);  // 8
  std::unique_ptr<shell::Application> app;
  try {
    app = builder->build(context);  // 9
  } catch (const std::exception& e) {
    fatal(std::string("quorlin failed to start: ") + e.what());
  }
  // The running app of this home came forward in place of a second window.
  if (!app) std::_Exit(0);
  app->run(&on_exit_requested);  // 10
  std::_Exit(0);                 // run() never returns
}

}  // namespace host
