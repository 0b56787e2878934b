// How deeply a JSON text nests, read as bytes before it is parsed: the bridge
// and the store both refuse texts nested beyond what parsing, serialising and
// freeing them (each recursing once per level) can take. GTK-free and
// free of the store, so both may use it.
#pragma once

#include <string_view>

namespace common {

// The deepest page message the bridge takes. A command's arguments sit two
// levels down in it (the message object, then its "args"), so a value the
// page hands the host nests at most kMaxArgumentNesting levels; the store
// opens nothing deeper, since it could never be saved back.
inline constexpr int kMaxMessageNesting = 512;
inline constexpr int kMaxArgumentNesting = kMaxMessageNesting - 2;

// Whether the text opens more than `limit` arrays and objects inside one
// another, counting brackets outside strings only. The text need not be
// valid JSON.
bool json_nests_deeper_than(std::string_view text, int limit);

}  // namespace common
