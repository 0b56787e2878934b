// The native menu and its events: page zoom handled here, every other id
// forwarded to the page as "quorlin-menu", and a menu closed with no item
// chosen as "quorlin-menu-closed".
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "shell/shell.h"

namespace host {

shell::Menu build_menu(shell::App& app);

inline constexpr std::array<std::uint32_t, 10> zoom_levels = {50, 67, 80, 90, 100, 110, 125, 150, 175, 200};

// The menu-event handler; keeps the current page zoom in percent.
class MenuEventHandler {
 public:
  void operator()(shell::App& app, const std::string& id);
  std::uint32_t zoom_percent() const { return *zoom_percent_; }

 private:
  // Shared so copies of the handler (the shell stores one) keep one level.
  std::shared_ptr<std::uint32_t> zoom_percent_ = std::make_shared<std::uint32_t>(100);
};

}  // namespace host
