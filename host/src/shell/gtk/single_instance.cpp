#include "shell/gtk/single_instance.h"

namespace shell::gtk {

bool SingleInstance::become(const std::string& id, std::function<void()> come_forward) {
  if (!g_application_id_is_valid(id.c_str())) return true;
  GApplication* app = g_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  GError* error = nullptr;
  if (!g_application_register(app, nullptr, &error)) {
    // The name could not be asked for: run as the only app.
    g_clear_error(&error);
    g_object_unref(app);
    return true;
  }
  if (g_application_get_is_remote(app)) {
    g_application_activate(app);
    // The request is queued on the bus connection; it must leave before this process does.
    if (GDBusConnection* bus = g_application_get_dbus_connection(app)) g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    g_object_unref(app);
    return false;
  }
  come_forward_ = std::move(come_forward);
  g_signal_connect(app, "activate", G_CALLBACK(+[](GApplication*, gpointer self) {
    auto* instance = static_cast<SingleInstance*>(self);
    if (instance->come_forward_) instance->come_forward_();
  }), this);
  app_ = app;
  return true;
}

}  // namespace shell::gtk
