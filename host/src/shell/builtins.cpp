/*
 * Implements the argument readers and the dispatch of built-in commands. Every refusal travels as
 * a thrown BuiltinRefusal, which call_builtin turns into a rejection.
 */
#include "shell/builtins.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "shell/permissions.h"

namespace shell {

void BuiltinArgs::refuse(std::string_view key, std::string_view reason) const {
  throw BuiltinRefusal("invalid args `" + std::string(key) + "` for command " + std::string(command_) + ": " +
                       std::string(reason));
}

std::string BuiltinArgs::text(std::string_view key) const {
  auto it = args_.find(key);
  if (it == args_.end() || !it->is_string()) refuse(key, "expected a string");
  return it->get<std::string>();
}

std::optional<std::string> BuiltinArgs::optional_text(std::string_view key) const {
  auto it = args_.find(key);
  if (it == args_.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) refuse(key, "expected a string");
  return it->get<std::string>();
}

// A present null is refused, unlike in optional_text. Clamping comes first, then the cast
// truncates toward zero: 1e12 gives INT_MAX, and -3.7 gives -3.
int BuiltinArgs::integer_or(std::string_view key, int fallback) const {
  auto it = args_.find(key);
  if (it == args_.end()) return fallback;
  if (!it->is_number()) refuse(key, "expected a number");
  const double v = it->get<double>();
  if (std::isnan(v)) refuse(key, "expected a number");
  constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(v, lo, hi));
}

void call_builtin(BuiltinEnv& env, std::string_view name, const Json& args, const ReplyPtr& reply,
                  const CallOrigin& origin) {
  try {
    // The permission check runs before the lookup, so a name the origin may not call is refused
    // whether or not a row for it exists.
    if (auto refusal = check_builtin(name, origin)) return reply->reject(*refusal);
    const Builtin* builtin = find_builtin(name);
    if (!builtin || !builtin->provided()) return reply->reject(std::string(name) + " is not available in this shell");
    builtin->handler(env, BuiltinArgs(name, args), reply);
  } catch (const std::exception& e) {
    reply->reject(e.what());
  } catch (...) {
    reply->reject(std::string(name) + " failed");
  }
}

}  // namespace shell
