#include "shell/instance_id.h"

#include <cstdint>
#include <cstdio>
#include <system_error>

namespace shell {

std::string instance_id(const std::string& identifier, const std::filesystem::path& config_folder) {
  // One folder named two ways (through a link, with "..") is one home.
  std::error_code error;
  std::filesystem::path folder = std::filesystem::weakly_canonical(config_folder, error);
  if (error) folder = config_folder.lexically_normal();
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const unsigned char c : folder.native()) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char element[20];
  // An element of a bus name may not begin with a digit.
  std::snprintf(element, sizeof element, "h%016llx", static_cast<unsigned long long>(hash));
  return identifier + "." + element;
}

}  // namespace shell
