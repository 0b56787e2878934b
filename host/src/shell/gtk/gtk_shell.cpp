// The application shell over GTK 3 and WebKitGTK: its builder.
#include "shell/shell.h"

#include "shell/bridge.h"
#include "shell/gtk/gtk_app.h"

namespace shell::gtk {
namespace {

class GtkBuilder : public Builder {
 public:
  GtkBuilder() : key_(make_run_key()) {}
  void register_file_dialogs() override { handlers_.dialogs = true; }
  void register_clipboard() override { handlers_.clipboard = true; }
  void set_command_handler(CommandHandler handler) override { handlers_.command = std::move(handler); }
  void add_window_event_handler(WindowEventHandler handler) override {
    handlers_.window_events.push_back(std::move(handler));
  }
  void set_menu_builder(MenuBuilder builder) override { handlers_.menu = std::move(builder); }
  void add_menu_event_handler(MenuEventHandler handler) override {
    handlers_.menu_events.push_back(std::move(handler));
  }
  std::unique_ptr<Application> build(const config::AppContext& context) override {
    auto app = std::make_unique<GtkApp>(context, key_, std::move(handlers_));
    if (!app->build()) {
      // Kept: its pool's threads wait on it until the process ends, at once.
      app.release();
      return nullptr;
    }
    return app;
  }

 private:
  std::string key_;
  Handlers handlers_;
};

}  // namespace

std::unique_ptr<Builder> make_builder() { return std::make_unique<GtkBuilder>(); }

}  // namespace shell::gtk
