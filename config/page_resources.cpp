// The compressed page linked into this executable by the build.
#include "config/app_context.h"

#include "adapter-hash.inc"

extern "C" {
extern const std::uint8_t quorlin_res_index[];
extern const std::uint8_t quorlin_res_index_end[];
extern const std::uint8_t quorlin_res_adapter[];
extern const std::uint8_t quorlin_res_adapter_end[];
}

namespace config {

const ResourceTable& page_resource_table() {
  static const ResourceTable table = {
      {"/index.html", quorlin_res_index, static_cast<std::size_t>(quorlin_res_index_end - quorlin_res_index)},
      {"/desktop-adapter.js", quorlin_res_adapter,
       static_cast<std::size_t>(quorlin_res_adapter_end - quorlin_res_adapter)},
  };
  return table;
}

std::string_view page_adapter_hash() { return QUORLIN_ADAPTER_HASH; }

}  // namespace config
