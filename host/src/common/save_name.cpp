#include "common/save_name.h"

namespace common {
namespace {

// The length of the control or bidirectional control that `s` starts with,
// as UTF-8, or 0. Such a character in a name can hide its real extension
// ("U+202E" turns "x\u202Efdp.exe.md" around on screen) or is no character at
// all (NUL, bell, escape, tab).
std::size_t control_at(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (byte(0) < 0x20 || byte(0) == 0x7f) return 1;                                      // C0, DEL
  if (s.size() >= 2 && byte(0) == 0xc2 && byte(1) >= 0x80 && byte(1) <= 0x9f) return 2;  // C1
  if (s.size() >= 2 && byte(0) == 0xd8 && byte(1) == 0x9c) return 2;                     // U+061C
  if (s.size() >= 3 && byte(0) == 0xe2) {
    const unsigned b1 = byte(1), b2 = byte(2);
    if (b1 == 0x80 && (b2 == 0x8e || b2 == 0x8f || (b2 >= 0xaa && b2 <= 0xae))) return 3;  // U+200E/F, U+202A-E
    if (b1 == 0x81 && b2 >= 0xa6 && b2 <= 0xa9) return 3;                                  // U+2066-9
  }
  return 0;
}

}  // namespace

std::string without_controls(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  while (!name.empty()) {
    if (const std::size_t n = control_at(name)) {
      name.remove_prefix(n);
    } else {
      out += name.front();
      name.remove_prefix(1);
    }
  }
  return out;
}

std::string suggested_file_name(std::string_view suggestion) {
  const std::string clean = without_controls(suggestion);
  std::string_view s = clean;
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  if (const auto slash = s.rfind('/'); slash != std::string_view::npos) s.remove_prefix(slash + 1);
  while (!s.empty() && s.front() == '.') s.remove_prefix(1);
  return std::string(s);
}

}  // namespace common
