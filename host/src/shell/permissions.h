// The allow-list gate for built-in shell commands called from the page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/app_context.h"

namespace shell {

// Where a page call came from.
struct CallOrigin {
  std::string window;  // the label of the calling window
  bool local = false;  // the page shows the application's own scheme
};

// nullopt when `command` ("<group>.<command>") is granted for this origin;
// otherwise the refusal the page receives.
std::optional<std::string> check_builtin(const config::AppContext& context, std::string_view command,
                                         const CallOrigin& origin);

}  // namespace shell
