// Times the article store: quorlin_library_save of a 2,000-word article
// against a bare write + fsync + rename of the same bytes, and the listing of
// a library of 1,000 articles. Not part of the tests.
//
//   cmake --build <build> --target bench-store && <build>/bench-store
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "main/library_commands.h"
#include "storage/articles.h"
#include "storage/listing.h"

namespace {

using namespace bench;

Json library_article(const std::string& id, int words_count, int seed) {
  Json article = make_article(id, "Article " + id, words(words_count, seed));
  article["trashedAt"] = nullptr;
  return article;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
  const auto temp = make_temp_root("quorlin-bench-store");
  if (!temp) return 1;
  const fs::path root = *temp;
  BenchApp app(root);
  const Json prefs = {{"theme", "system"}, {"fontSize", 18}, {"wpm", 230}};

  // Saves of one 2,000-word article, alternated with bare durable writes of
  // the same bytes, so both see the same disk conditions.
  const fs::path bare_folder = root / "bare";
  fs::create_directories(bare_folder);
  std::vector<double> saves, bares, articles_only;
  std::size_t bytes = 0;
  for (int i = 0; i < rounds + 5; ++i) {
    const Json article = library_article("article-bench", 2000, i);
    const std::string text = storage::to_stored_json(article);
    bytes = text.size();
    const double save = time_ms([&] { host::cmd_library_save(app, article, prefs); });
    const double bare = time_ms([&] { bare_durable_write(bare_folder / "article-bench.json", text, FolderFlush::No); });
    const double article_only = time_ms([&] { storage::save_article(root / "data" / "quorlin", article); });
    if (i >= 5) {  // the first rounds warm the caches
      saves.push_back(save);
      bares.push_back(bare);
      articles_only.push_back(article_only);
    }
  }
  const double save_ms = median_ms(saves), bare_ms = median_ms(bares);

  // A library of 1,000 articles of 300 words each.
  const fs::path library = root / "library";
  fs::create_directories(library);
  for (int i = 0; i < 1000; ++i) storage::save_article(library, library_article("article-" + std::to_string(i), 300, i));
  std::vector<double> listings;
  std::size_t listed = 0;
  for (int i = 0; i < 7; ++i)
    listings.push_back(time_ms([&] { listed = storage::to_answer_json(storage::list_library(library)).size(); }));
  const double listing_ms = median_ms(listings);

  std::printf("save of a 2,000-word article (%zu bytes), median of %d:\n", bytes, rounds);
  std::printf("  quorlin_library_save      %8.3f ms\n", save_ms);
  std::printf("  of it, the article alone  %8.3f ms  (file and folder flushed; then prefs.json, flushed)\n",
              median_ms(articles_only));
  std::printf("  bare write+fsync+rename   %8.3f ms\n", bare_ms);
  std::printf("  ratio save / bare         %8.2f  (goal <= 1.5)\n", save_ms / bare_ms);
  std::printf("listing of 1,000 articles (answer %zu bytes), median of 7:\n", listed);
  std::printf("  list + answer             %8.3f ms\n", listing_ms);
  std::printf("  ratio to one second       %8.3f  (goal well under 1)\n", listing_ms / 1000.0);
  fs::remove_all(root);
  return 0;
}
