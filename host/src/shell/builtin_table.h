// The one table of built-in shell commands the page may address as
// "shell:<group>.<command>": every command of every group, whether the page is
// granted it and, when this shell provides it, its handler. The allow-list,
// the page API scripts, the dispatch and the README's list of what is not
// provided all come from these rows.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace shell {

struct BuiltinEnv;
class BuiltinArgs;

using BuiltinHandler = void (*)(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);

// Whether the page may call a command: by its group's default permission
// set, by a single grant of its own, or not at all.
enum class Granted { No, ByDefault, Single };

struct Builtin {
  std::string_view group;
  std::string_view command;
  Granted granted;
  BuiltinHandler handler;  // nullptr: not provided by this shell
  // Service groups only: the page API function's parameters, in JavaScript
  // ("message, options = {}"); the core groups take one arguments object.
  std::string_view params = {};

  bool provided() const { return handler != nullptr; }
  std::string name() const { return std::string(group) + "." + std::string(command); }
};

struct BuiltinGroup {
  std::string_view name;
  bool service;  // a registered service (its own page API script), not part of the core bundle
};

std::span<const BuiltinGroup> builtin_groups();
std::span<const Builtin> builtins();
const Builtin* find_builtin(std::string_view name);  // "<group>.<command>"

}  // namespace shell
