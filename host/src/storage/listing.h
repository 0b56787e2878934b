// Reading every article of a library folder, recovering a damaged article
// from its newest usable backup. Read-only: nothing is written or repaired.
#pragma once

#include "storage/articles.h"

namespace storage {

// {"articles": [...], "recovered": [...]}, articles in byte order of their
// ids, and "unreadable": the ids whose article file and backups all failed,
// when there are any (left out of "articles", their files untouched). A
// Failure when the folder fails its probe, "articles" cannot be read, or an
// article's id differs from its file name.
Json list_library(const fs::path& library);

// The article id a file name in "articles" stands for (a1.json,
// a1.backup.2.json -> a1), or nullopt.
std::optional<std::string> id_of_entry(std::string_view name);

}  // namespace storage
