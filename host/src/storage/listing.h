// Reading every article of a library folder, recovering a damaged article
// from its newest usable backup. Read-only: nothing is written or repaired.
#pragma once

#include "storage/articles.h"

namespace storage {

// {"articles": [...], "recovered": [...]}, articles in byte order of their
// ids, and "unreadable" when there are any: for each id whose article file
// and backups all failed (left out of "articles", their files untouched),
// the file that failed and why, for the writer ("a-copy.json holds the
// article a"). "tooLong" when there are any: for each id whose article file
// is larger than kLargestArticleFile, its id and size in bytes, left out
// unread and untouched. A Failure when the folder fails its probe or
// "articles" cannot be read.
Json list_library(const fs::path& library);

// The largest article file the listing reads. The page takes no article
// body past 250,000 UTF-16 units; stored, each unit is at most six bytes (a
// control character's escape) and the word lists some 0.3 MB more, so a
// larger file holds more than an article can, and reading it whole would
// hold the start-up for nothing.
inline constexpr std::uintmax_t kLargestArticleFile = 4'000'000;

// The article id a file name in "articles" stands for (a1.json,
// a1.backup.2.json -> a1), or nullopt.
std::optional<std::string> id_of_entry(std::string_view name);

}  // namespace storage
