// The application shell as the host sees it: a small interface over the
// window, the web view, the event loop and the platform services. The GTK
// implementation lives in shell/gtk; tests drive the host through a fake.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace config {
struct AppContext;
}

namespace shell {

using Json = nlohmann::json;

// The exit code a restart request carries.
inline constexpr int kRestartCode = 2147483647;

// The answer to one page call. Safe to use from any thread; the shell hands
// the answer back to the main loop before it reaches the page. Only the first
// answer counts.
class Reply {
 public:
  virtual ~Reply() = default;
  // Resolves the page's promise with this JSON text (compact form).
  virtual void resolve(std::string json_text) = 0;
  // Rejects the page's promise with this failure text (a JSON string).
  virtual void reject(std::string message) = 0;
};
using ReplyPtr = std::shared_ptr<Reply>;

// One page call addressed to the application's own commands.
struct Call {
  std::string command;
  Json args = Json::object();  // always an object
  ReplyPtr reply;
};

// A location picked in a file dialog: a local path, or something else (a URI).
struct PickedLocation {
  bool is_local = false;
  std::filesystem::path path;  // when is_local
  std::string uri;             // when not
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

// Native file dialogs. Each call blocks the calling thread (a dialog task's,
// never the main loop) until the writer answers; the dialog itself runs on
// the main thread. nullopt means the writer cancelled.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  virtual std::optional<PickedLocation> pick_folder(const std::string& title) = 0;
  virtual std::optional<PickedLocation> pick_file(const FileFilter& filter) = 0;
  virtual std::optional<PickedLocation> save_file(const std::string& suggested_name) = 0;
};

// The system clipboard, opened once when the application is built.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The failure of opening the clipboard at set-up, if it failed.
  virtual std::optional<std::string> open_error() const = 0;
  // Replaces the clipboard's text; answers the failure text, or nullopt.
  virtual std::optional<std::string> write_text(const std::string& text) = 0;
};

// A window with its web view.
class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;
  // Sets the page zoom (1.0 is 100 %). False with a description on failure.
  virtual bool set_zoom(double factor, std::string& error) = 0;
  // Loads the application's page again, as at start-up.
  virtual void reload_page() = 0;
};

// The application handle handed to every handler and command.
class App {
 public:
  virtual ~App() = default;
  // Emits a named event with a JSON payload to every listener. False when it
  // could not be delivered.
  virtual bool emit(const std::string& event, const Json& payload) = 0;
  // Asks the application to exit with a code: returns at once; the shell then
  // raises an exit request that a run-event handler may refuse.
  virtual void request_exit(int code) = 0;
  // Asks for a restart: an exit request that carries kRestartCode.
  virtual void request_restart() = 0;
  // The window with this label, or nullptr.
  virtual Window* window(const std::string& label) = 0;
  // Per-application folders named by the bundle identifier. They throw
  // std::runtime_error with a description when they cannot be resolved.
  virtual std::filesystem::path config_dir() const = 0;
  virtual std::filesystem::path data_dir() const = 0;
  // Runs a task on the shell's pool of worker threads.
  virtual void spawn(std::function<void()> task) = 0;
  // Runs a task that waits for a file dialog on a short-lived thread of its
  // own, so an open dialog never holds a worker of the pool.
  virtual void spawn_dialog_task(std::function<void()> task) = 0;
  virtual FileDialogs& dialogs() = 0;
  virtual Clipboard& clipboard() = 0;
  // Shows a plain message with one button over the window; on_closed runs on
  // the main thread once the writer has closed it.
  virtual void show_message(const std::string& text, std::function<void()> on_closed) = 0;
  // Has assistive technology say a short text now (a screen reader speaks
  // it); nothing is drawn. Without assistive technology it does nothing.
  virtual void announce(const std::string& text) = 0;
};

// Window events: the close request, and the end of the process behind the
// window's web view (the page is gone until it is loaded again).
struct WindowEvent {
  enum class Kind { CloseRequested, PageTerminated, Other };
  Kind kind = Kind::Other;
  bool prevent_close = false;  // set by a handler to refuse the close
  std::string reason;          // PageTerminated: why the web view's process ended
};
using WindowEventHandler = std::function<void(App&, Window&, WindowEvent&)>;

// Run events: only the exit request is of interest to the host.
struct RunEvent {
  enum class Kind { ExitRequested, Other };
  Kind kind = Kind::Other;
  std::optional<int> code;    // the requested exit code, if any
  bool prevent_exit = false;  // set by a handler to refuse the exit
};
using RunEventHandler = std::function<void(App&, RunEvent&)>;

// The native menu as data; the shell renders it.
struct MenuItem {
  enum class Kind {
    Own,  // the system's own item: raises a menu event with its id
    Separator,
    About,
    Quit,
    CloseWindow,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
  };
  Kind kind = Kind::Own;
  std::string id;
  std::string text;         // empty: the platform's default title
  std::string accelerator;  // e.g. "CmdOrCtrl+N"; empty: none or the platform's
  bool enabled = true;
};
struct Submenu {
  std::string title;
  bool enabled = true;
  std::vector<MenuItem> items;
};
struct Menu {
  std::vector<Submenu> submenus;
};

// Builds the menu once during the application build; throws on failure.
using MenuBuilder = std::function<Menu(App&)>;
// Called with the chosen item's id, and with an empty id when the menu bar
// closed with no item chosen (Escape, a click elsewhere).
using MenuEventHandler = std::function<void(App&, const std::string& id)>;
// Answers true when it took the call; false leaves it to the shell, which
// rejects it with "Command <name> not found".
using CommandHandler = std::function<bool(App&, Call&)>;

// A built application: its handle and its event loop.
class Application {
 public:
  virtual ~Application() = default;
  virtual App& handle() = 0;
  // Runs the event loop on the main thread until the application exits;
  // ends the process with the exit code.
  [[noreturn]] virtual void run(RunEventHandler on_run_event) = 0;
};

// Failure of building the application.
struct BuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Assembles the application. Created "with defaults": the shell's page
// scripts and a per-run key drawn from the system's entropy source.
class Builder {
 public:
  virtual ~Builder() = default;
  virtual void register_file_dialogs() = 0;
  virtual void register_clipboard() = 0;
  virtual void set_command_handler(CommandHandler handler) = 0;
  virtual void add_window_event_handler(WindowEventHandler handler) = 0;
  virtual void set_menu_builder(MenuBuilder builder) = 0;
  virtual void add_menu_event_handler(MenuEventHandler handler) = 0;
  // Creates the window "main" with its page, sets up the services and runs
  // the menu builder once. Throws BuildError (or any std::exception).
  // Answers null, having built nothing, when the app of the same home
  // already runs: it was asked to bring its window forward.
  virtual std::unique_ptr<Application> build(const config::AppContext& context) = 0;
};

// Failure of the system's entropy source while creating a builder.
struct EntropyError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Creates a builder with its defaults; throws EntropyError.
using BuilderFactory = std::function<std::unique_ptr<Builder>()>;

namespace gtk {
// The builder of the shell over GTK 3 and WebKitGTK (defined in gtk/), with
// the shell's defaults (page scripts, per-run key).
std::unique_ptr<Builder> make_builder();
}  // namespace gtk

}  // namespace shell
