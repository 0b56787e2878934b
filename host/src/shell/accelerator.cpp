/*
 * Splits the text at each '+', reading every part before the last as a modifier and the rest as
 * the key. It then maps the key to a shown X key name plus the extra names it also answers.
 */
#include "shell/accelerator.h"

namespace shell {

std::optional<Accelerator> parse_accelerator(std::string_view text) {
  if (text.empty()) return std::nullopt;
  Accelerator acc;
  std::string_view rest = text, key;
  for (;;) {
    const auto plus = rest.find('+');
    // A "+" at the very end is the key itself ("CmdOrCtrl++").
    if (plus == std::string_view::npos || plus + 1 == rest.size()) {
      key = rest;
      break;
    }
    const std::string_view mod = rest.substr(0, plus);
    rest.remove_prefix(plus + 1);
    // For example, "CmdOrCtrl+Shift+Z" sets Primary and Shift and leaves "Z" as the key.
    if (mod == "CmdOrCtrl" || mod == "CommandOrControl" || mod == "Ctrl" || mod == "Control" || mod == "Cmd" ||
        mod == "Command")
      acc.modifiers |= Accelerator::Primary;
    else if (mod == "Shift")
      acc.modifiers |= Accelerator::Shift;
    else if (mod == "Alt" || mod == "Option")
      acc.modifiers |= Accelerator::Alt;
    else
      return std::nullopt;
  }
  const auto ascii_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (key == "Plus" || key == "+") {
    acc.key = "plus";
    acc.extra_keys = {"equal", "KP_Add"};
  } else if (key == "Minus" || key == "-") {
    acc.key = "minus";
    acc.extra_keys = {"KP_Subtract"};
  } else if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
    acc.key = std::string(key);
    // A digit also answers its keypad key, e.g. "0" adds "KP_0".
    acc.extra_keys = {"KP_" + std::string(key)};
  } else if (key.size() == 1 && ascii_alpha(key[0])) {
    // Lowercases by setting the ASCII case bit: 'N' (0x4E) becomes 'n' (0x6E).
    acc.key = std::string(1, static_cast<char>(key[0] | 0x20));
  } else {
    return std::nullopt;
  }
  return acc;
}

}  // namespace shell
