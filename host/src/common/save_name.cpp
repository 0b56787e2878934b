#include "common/save_name.h"

namespace common {

std::string suggested_file_name(std::string_view suggestion) {
  std::string_view s = suggestion;
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  if (const auto slash = s.rfind('/'); slash != std::string_view::npos) s.remove_prefix(slash + 1);
  while (!s.empty() && s.front() == '.') s.remove_prefix(1);
  return std::string(s);
}

}  // namespace common
