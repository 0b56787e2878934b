// One app per home, as the desktop has it: the first app of a home owns its
// name on the session bus; a later launch asks it to come forward and ends.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

namespace shell::gtk {

class SingleInstance {
 public:
  // Registers `id` on the session bus. False when another process holds it:
  // it has been asked to come forward. True when this one is the app: a
  // later launch then runs `come_forward` on the main loop. Without a session
  // bus, always true (the library's own claim keeps a second app out).
  bool become(const std::string& id, std::function<void()> come_forward);

 private:
  GApplication* app_ = nullptr;  // held for the life of the process
  std::function<void()> come_forward_;
};

}  // namespace shell::gtk
