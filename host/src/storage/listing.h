// Reading every article of a library folder, recovering a damaged article
// from its newest usable backup. Read-only: nothing is written or repaired.
#pragma once

#include "storage/articles.h"

namespace storage {

// {"articles": [...], "recovered": [...]}, articles in byte order of their
// ids, and "unreadable" when there are any: for each id whose article file
// and backups all failed (left out of "articles", their files untouched),
// the file that failed and why, for the writer ("a-copy.json holds the
// article a"). A Failure when the folder fails its probe or "articles"
// cannot be read.
Json list_library(const fs::path& library);

// The article id a file name in "articles" stands for (a1.json,
// a1.backup.2.json -> a1), or nullopt.
std::optional<std::string> id_of_entry(std::string_view name);

}  // namespace storage
