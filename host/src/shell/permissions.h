// The allow-list of built-in shell commands the page may call, derived from
// the shell's table of built-ins, and the gate that checks a call against it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// One group of built-in shell commands with its default permission set.
struct PermissionManifest {
  std::string group;
  std::vector<std::string> commands;  // every command of the group
  std::vector<std::string> defaults;  // granted by the group's default set
};

// One resolved grant: a built-in command, the windows it is granted for and
// the origin it may come from (local content only).
struct Grant {
  std::string command;  // "<group>.<command>"
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  bool local_only = true;
};

// One manifest per group of the table, then the core bundle of the built-in
// groups' defaults.
const std::vector<PermissionManifest>& permission_manifests();
// The core bundle's defaults plus the single grants, each command once.
const std::vector<Grant>& allow_list();

// Where a page call came from.
struct CallOrigin {
  std::string window;  // the label of the calling window
  bool local = false;  // the page shows the application's own scheme
};

// nullopt when `command` ("<group>.<command>") is granted for this origin;
// otherwise the refusal the page receives.
std::optional<std::string> check_builtin(std::string_view command, const CallOrigin& origin);

}  // namespace shell
