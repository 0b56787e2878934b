// The compressed page linked into this executable by the build.
#include "config/app_context.h"

#include "adapter-hash.inc"
#include "resource-table.inc"

namespace config {

const ResourceTable& page_resource_table() {
  static const ResourceTable table = {QUORLIN_RESOURCE_ENTRIES};
  return table;
}

std::string_view page_adapter_hash() { return QUORLIN_ADAPTER_HASH; }

}  // namespace config
