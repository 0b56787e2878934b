#include "shell/permissions.h"

#include <algorithm>

namespace shell {

std::optional<std::string> check_builtin(const config::AppContext& context, std::string_view command,
                                         const CallOrigin& origin) {
  const auto& list = context.allow_list;
  auto grant = std::find_if(list.begin(), list.end(), [&](const config::Grant& g) { return g.command == command; });
  const std::string name(command);
  if (grant == list.end()) return name + " not allowed: the command is not on the allow-list";
  if (std::find(grant->windows.begin(), grant->windows.end(), origin.window) == grant->windows.end())
    return name + " not allowed on window \"" + origin.window + "\"";
  if (grant->local_only && !origin.local) return name + " not allowed for remote content";
  return std::nullopt;
}

}  // namespace shell
