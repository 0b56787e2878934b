// Clearing local data: removing what the store wrote, one name at a time,
// with a report of what went and what could not. Only the store's own files
// go: a file under one of its names that does not hold what the store would
// have written there is the writer's, and stays. One left inside "articles"
// makes the clear incomplete, since the writer's text may be in it.
#pragma once

#include <string>
#include <vector>

#include "storage/location.h"

namespace storage {

struct ClearReport {
  std::vector<std::string> removed;  // path texts, in the order of removal
  std::vector<std::string> failed;   // messages, in the order of occurrence
  std::vector<std::string> left;     // path texts of entries of "articles" left in place, each also a failure
  bool articles_failed = false;      // an "articles" folder could not be emptied
};

// What a clear visits, decided before anything is removed.
struct ClearPlan {
  std::vector<fs::path> folders;  // the library folder in use, then the default one unless it is the same
  fs::path pointer;               // the pointer file, removed last and only when nothing failed
};

// A Failure (and nothing removed) when the configuration is broken or a
// folder cannot be resolved.
ClearPlan plan_clear(const AppFolders& folders);
// Removes the store's files of every planned folder, then the pointer file
// when nothing failed; never stops at a failure.
ClearReport run_clear(const ClearPlan& plan);

// Removes one file (a link itself, never its target). A missing file is
// ignored; a folder is not removed and is reported as a failure.
void remove_tracked(const fs::path& file, ClearReport& report);

}  // namespace storage
