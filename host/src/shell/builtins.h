// Calling a built-in shell command: what its handler sees (the window through
// WindowState, the services through the App handle), its checked arguments,
// and the dispatch that gates, finds and runs it. GTK-free. The commands
// themselves stand in builtin_table.h, their handlers in builtin_handlers.h.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shell/builtin_table.h"
#include "shell/shell.h"

namespace shell {

struct CallOrigin;

struct Size {
  int width = 0, height = 0;
};
struct Point {
  int x = 0, y = 0;
};
// A monitor in logical units with its scale factor.
struct Monitor {
  std::optional<std::string> name;
  Point position;
  Size size;
  int scale = 1;
};

// What the built-ins read and change of the one window. Sizes and positions
// are logical; the handlers scale them.
class WindowState {
 public:
  enum class Flag { Fullscreen, Minimized, Maximized, Focused, Decorated, Resizable, Visible, Enabled, AlwaysOnTop };
  virtual ~WindowState() = default;
  virtual std::string title() const = 0;
  virtual void set_title(const std::string& title) = 0;
  virtual bool dark_theme() const = 0;
  virtual int scale_factor() const = 0;
  virtual Size inner_size() const = 0;  // the web view's area
  virtual Size outer_size() const = 0;
  virtual Point position() const = 0;
  virtual std::optional<Monitor> current_monitor() const = 0;
  virtual std::optional<Monitor> primary_monitor() const = 0;
  virtual std::optional<Monitor> monitor_at(Point point) const = 0;
  virtual std::vector<Monitor> monitors() const = 0;
  virtual Point cursor() const = 0;
  virtual bool flag(Flag flag) const = 0;
};

// What one built-in runs against.
struct BuiltinEnv {
  const config::AppContext& context;
  App& app;             // emit, dialogs, clipboard, tasks
  WindowState* window;  // nullptr once the window is gone
};

// A built-in's arguments: every reader refuses a wrong or missing value with
// a text naming the key (thrown as BuiltinRefusal, answered by the dispatch).
class BuiltinArgs {
 public:
  BuiltinArgs(std::string_view command, const Json& args) : command_(command), args_(args) {}
  const Json& all() const { return args_; }
  std::string text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  // A number (clamped to int); `fallback` when the key is missing.
  int integer_or(std::string_view key, int fallback) const;
  [[noreturn]] void refuse(std::string_view key, std::string_view reason) const;
  std::string_view command() const { return command_; }

 private:
  std::string_view command_;
  const Json& args_;
};

struct BuiltinRefusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Gates, finds and runs one built-in; answers the reply exactly once and
// lets no exception out.
void call_builtin(BuiltinEnv& env, std::string_view name, const Json& args, const ReplyPtr& reply,
                  const CallOrigin& origin);

}  // namespace shell
