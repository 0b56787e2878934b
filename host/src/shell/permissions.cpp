/*
 * Derives the permission manifests and the allow-list from the built-in table once, and checks
 * page calls against that list. make_manifests yields one manifest per group, then a final "core"
 * bundle that names every non-service group. resolve_allow_list expands the bundle into each named
 * group's default commands and adds the single grants. check_builtin looks up the full
 * "<group>.<command>" name.
 */
#include "shell/permissions.h"

#include <algorithm>
#include <set>

#include "shell/builtin_table.h"

namespace shell {
namespace {

std::vector<PermissionManifest> make_manifests() {
  std::vector<PermissionManifest> m;
  PermissionManifest core{"core", {}, {}};
  for (const auto& group : builtin_groups()) {
    PermissionManifest pm{std::string(group.name), {}, {}};
    for (const auto& b : builtins()) {
      if (b.group != group.name) continue;
      pm.commands.emplace_back(b.command);
      if (b.granted == Granted::ByDefault) pm.defaults.emplace_back(b.command);
    }
    // Service groups stay out of core's defaults, so their commands reach the allow-list only as
    // single grants.
    if (!group.service) core.defaults.push_back(pm.group);
    m.push_back(std::move(pm));
  }
  m.push_back(std::move(core));
  return m;
}

std::vector<Grant> resolve_allow_list(const std::vector<PermissionManifest>& m) {
  auto find = [&](const std::string& g) -> const PermissionManifest& {
    // The found iterator is dereferenced without an end check. This relies on every group in
    // core's defaults having a manifest, and on "core" being appended by make_manifests.
    return *std::find_if(m.begin(), m.end(), [&](const auto& pm) { return pm.group == g; });
  };
  std::vector<std::string> commands;
  for (const auto& group : find("core").defaults)
    for (const auto& c : find(group).defaults) commands.push_back(group + "." + c);
  for (const auto& b : builtins())
    if (b.granted == Granted::Single) commands.push_back(b.name());
  std::vector<Grant> grants;
  std::set<std::string> seen;
  // The set keeps the first occurrence, so a command that is both a group default and a single
  // grant is listed once. Every grant is for window "main" and local content only.
  for (auto& c : commands)
    if (seen.insert(c).second) grants.push_back(Grant{c, {"main"}, {}, true});
  return grants;
}

}  // namespace

const std::vector<PermissionManifest>& permission_manifests() {
  // Built on the first call; later calls return the same vector.
  static const std::vector<PermissionManifest> manifests = make_manifests();
  return manifests;
}

const std::vector<Grant>& allow_list() {
  static const std::vector<Grant> grants = resolve_allow_list(permission_manifests());
  return grants;
}

std::optional<std::string> check_builtin(std::string_view command, const CallOrigin& origin) {
  const auto& list = allow_list();
  // The first failing check decides the refusal: unknown command, then wrong window, then remote
  // content.
  auto grant = std::find_if(list.begin(), list.end(), [&](const Grant& g) { return g.command == command; });
  const std::string name(command);
  if (grant == list.end()) return name + " not allowed: the command is not on the allow-list";
  if (std::find(grant->windows.begin(), grant->windows.end(), origin.window) == grant->windows.end())
    return name + " not allowed on window \"" + origin.window + "\"";
  if (grant->local_only && !origin.local) return name + " not allowed for remote content";
  return std::nullopt;
}

}  // namespace shell
