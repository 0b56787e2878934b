// Removing what the store wrote, one name at a time, with a report of what
// went and what could not.
#pragma once

#include <string>
#include <vector>

#include "storage/fs.h"

namespace storage {

struct ClearReport {
  std::vector<std::string> removed;  // path texts, in the order of removal
  std::vector<std::string> failed;   // messages, in the order of occurrence
};

// Removes one file (a link itself, never its target). A missing file is
// ignored; a folder is not removed and is reported as a failure.
void remove_tracked(const fs::path& file, ClearReport& report);

// Whether a name inside "articles" is one the store writes: an article file,
// a numbered backup, the article's sibling, the migration marker or its
// sibling.
bool is_store_entry(std::string_view name);

// Empties "articles" of the store's own files (links removed themselves),
// then removes the folder when nothing else is left in it; a link named
// "articles" is removed itself. Answers false when something failed (the
// report then has one message naming the folder).
bool remove_articles_folder(const fs::path& articles, ClearReport& report);

}  // namespace storage
