// Reading an accelerator text such as "CmdOrCtrl+Shift+Z" into the keys a
// menu item answers. Pure and GTK-free: keys are X key symbol names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct Accelerator {
  enum Modifier : unsigned { Primary = 1, Shift = 2, Alt = 4 };
  unsigned modifiers = 0;
  std::string key;                      // shown with the item, e.g. "plus", "n", "0"
  std::vector<std::string> extra_keys;  // answered too, not shown, e.g. "equal", "KP_Add"
  bool operator==(const Accelerator&) const = default;
};

// nullopt for an empty or unreadable text: the item then has no shortcut.
std::optional<Accelerator> parse_accelerator(std::string_view text);

}  // namespace shell
