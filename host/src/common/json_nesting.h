// How deeply a JSON text nests, read as bytes before it is parsed: the bridge
// and the store both refuse texts nested beyond what parsing, serialising and
// freeing them (each recursing once per level) can take. GTK-free and
// free of the store, so both may use it.
#pragma once

#include <string_view>

namespace common {

// Whether the text opens more than `limit` arrays and objects inside one
// another, counting brackets outside strings only. The text need not be
// valid JSON.
bool json_nests_deeper_than(std::string_view text, int limit);

}  // namespace common
