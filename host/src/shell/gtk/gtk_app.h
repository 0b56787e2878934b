// The built application: the App handle the host sees and the event loop.
// Its jobs live in files of their own (web_view, page_server, navigation,
// downloads, page_calls, menu_bar), each working on the state kept here.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <vector>

#include "config/app_context.h"
#include "shell/gtk/announcer.h"
#include "shell/gtk/clipboard.h"
#include "shell/gtk/file_dialogs.h"
#include "shell/gtk/page_dialogs.h"
#include "shell/gtk/single_instance.h"
#include "shell/gtk/window_state.h"
#include "shell/gtk/worker_pool.h"
#include "shell/shell.h"

namespace shell::gtk {

struct Handlers {
  CommandHandler command;
  std::vector<WindowEventHandler> window_events;
  MenuBuilder menu;
  std::vector<MenuEventHandler> menu_events;
  bool dialogs = false;
  bool clipboard = false;
};

class GtkApp : public App, public Application {
 public:
  GtkApp(const config::AppContext& context, std::string key, Handlers handlers);

  // Creates the window with its page, sets up the services, installs the
  // menu. False, with nothing built, when the app of this home already runs:
  // it was asked to come forward.
  bool build();

  // App
  bool emit(const std::string& event, const Json& payload) override;
  void request_exit(int code) override;
  void request_restart() override;
  Window* window(const std::string& label) override;
  std::filesystem::path config_dir() const override;
  std::filesystem::path data_dir() const override;
  void spawn(std::function<void()> task) override { pool_.spawn(std::move(task)); }
  void spawn_dialog_task(std::function<void()> task) override;
  FileDialogs& dialogs() override { return dialogs_; }
  Clipboard& clipboard() override { return clipboard_; }
  void show_message(const std::string& text, std::function<void()> on_closed) override;
  void announce(const std::string& text) override;

  // Application
  App& handle() override { return *this; }
  [[noreturn]] void run(RunEventHandler on_run_event) override;

  // An exit request (with its code, if any) that the run-event handler may refuse.
  void raise_exit(std::optional<int> code, bool restart);
  // Ends the event loop with status 0 (a close nobody refused).
  void quit_loop();

  const config::AppContext context_;
  const std::string key_;
  Handlers handlers_;
  GtkWindowHandle window_;
  GtkWidget* menubar_ = nullptr;
  bool menu_closing_ = false;  // the menu bar closed and no item of it was chosen (yet)
  GtkAccelGroup* accel_ = nullptr;
  bool own_load_pending_ = false;  // the next navigation is the shell's own page load
  PageDialogs page_dialogs_;        // declared before dialogs_, which uses it
  Announcer announcer_;

 private:
  [[noreturn]] void finish(int code);
  // A later launch asked for the window: it is raised and given the focus.
  void come_forward();

  WorkerPool pool_;
  GtkWindow* parent_ = nullptr;
  GtkDialogs dialogs_;
  GtkClipboardService clipboard_;
  RunEventHandler on_run_event_;
  SingleInstance instance_;
  bool restart_ = false;
  int exit_code_ = 0;
};

}  // namespace shell::gtk
