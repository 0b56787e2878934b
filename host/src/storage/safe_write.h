// Files of the store are replaced whole: the new content goes into a sibling
// named with the extension "tmp", which is then renamed over the target, so
// the target holds either its old or its new content, never a mixture.
//
// The sibling is always created fresh (a stale entry of that name removed
// first, then created exclusively without following links), so a link or a
// pipe planted under the sibling's name is never written through or waited
// on; and a failed write removes the sibling it created.
//
// The fixed sibling name is safe: a library's writes run one at a time in one serial queue (StoreQueue).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

#include "storage/fs.h"

namespace storage {

// The target with its extension replaced by "tmp" ("prefs.json" ->
// "prefs.tmp"), or ".tmp" appended when the name has none.
fs::path temp_sibling(const fs::path& target);

// Sibling written, flushed and closed, then renamed over the target; each
// step checked, the close too (a failed close may mean the data is not on
// disk), and a failed step fails with its system text. The flush keeps a
// crash from leaving the target empty.
void replace_file(const fs::path& target, std::string_view bytes);

// Flushes a folder, so the names renamed into it survive a power loss: after
// replace_file, a save reported as done stays done.
void sync_folder(const fs::path& folder);

// Writes the bytes directly at the path, as an ordinary editor's save
// dialog does: an existing file is truncated and rewritten in place (no
// sibling, no backup, no flush), links followed; a new file gets 0666 less
// the mask. Each step checked, the close too.
void write_in_place(const fs::path& path, std::string_view bytes);

// Copies a regular file's content and permission bits to `destination`
// through the sibling `via` and a rename, so a crash never leaves a
// half-copied destination. A source that is a link or not a regular file is
// refused. Not flushed.
void copy_through(const fs::path& source, const fs::path& via, const fs::path& destination);

namespace detail {

using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);
inline constexpr std::size_t kMaxWriteChunk = 2147483647;  // 2^31 - 1

// Writes every byte: at most `max_chunk` bytes per call, interrupted calls
// retried, a call that accepts nothing is "failed to write whole buffer".
void write_all(int fd, std::string_view bytes, WriteCall write_call, std::size_t max_chunk = kMaxWriteChunk);

}  // namespace detail
}  // namespace storage
