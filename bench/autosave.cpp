// Times one whole autosave step as the page sends it: the page's message
// text for quorlin_library_save (the article and the full preferences) read
// as the dispatcher reads it, then the command itself (backups rotated, the
// article written durably, prefs.json written). The floor is the same number
// of bare durable writes of the same bytes: write, fsync, rename and a folder
// fsync, once for the article file and once for prefs.json. Not a test.
//
//   cmake --build <build> --target bench-autosave && <build>/bench-autosave [rounds]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "main/library_commands.h"
#include "storage/articles.h"

namespace {

using namespace bench;

// The article as the page holds it.
std::string article_message(int seed) {
  Json doc = make_article("article-0f8fad5b-d9cb-469f-a165-70867728950e", "A long article", words(2000, seed));
  doc["ignoredTerms"] = Json::array({"quorlin"});
  doc["personalWords"] = Json::array({"gonna", "kinda"});
  doc["dismissedNotes"] = Json::array({"passive|was written|0"});
  return doc.dump();
}

// The full preferences, with the workspace memory of 50 articles.
std::string prefs_message(int seed) {
  Json positions = Json::object();
  for (int i = 0; i < 50; ++i) {
    positions["article-" + std::to_string(100000 + i)] = {{"start", 120 + i}, {"end", 120 + i},   {"scroll", 0},
                                                          {"page", 0},         {"anchor", 120 + i}, {"reviewFrom", 0},
                                                          {"reading", false},  {"reviewer", "clarity"}};
  }
  positions["article-0f8fad5b-d9cb-469f-a165-70867728950e"] = {{"start", seed}, {"end", seed}, {"reviewer", "clarity"}};
  return Json{{"theme", "system"},
              {"fontSize", 16},
              {"fontFamily", "serif"},
              {"lineHeight", 1.8},
              {"wpm", 200},
              {"review", "write"},
              {"privateSession", false},
              {"autosave", true},
              {"includeQuotes", false},
              {"includeHeader", false},
              {"exportHeadline", true},
              {"workspace", {{"activeId", "article-0f8fad5b-d9cb-469f-a165-70867728950e"}, {"positions", positions}}},
              {"activeProfile", "clear"},
              {"profiles", {{"clear", {{"targetGrade", 9}}}}},
              {"proofreadingDialect", "american"},
              {"spelling", true},
              {"grammar", true}}
      .dump();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const auto temp = make_temp_root("quorlin-bench-autosave");
  if (!temp) return 1;
  const fs::path root = *temp;
  BenchApp app(root);
  const fs::path bare = root / "bare";
  fs::create_directories(bare / "articles");

  // Steps alternate with the floor's writes so both see the same disk.
  std::vector<double> steps, floors;
  std::size_t article_bytes = 0, prefs_bytes = 0;
  for (int i = 0; i < rounds + 5; ++i) {
    const std::string message = "{\"doc\":" + article_message(i) + ",\"prefs\":" + prefs_message(i) + "}";
    const double step = time_ms([&] {
      const Json args = Json::parse(message);
      host::cmd_library_save(app, args.at("doc"), args.at("prefs"));
    });
    const Json args = Json::parse(message);
    const std::string article_text = storage::to_stored_json(args.at("doc"));
    const std::string prefs_text = args.at("prefs").dump(2);
    article_bytes = article_text.size();
    prefs_bytes = prefs_text.size();
    const double floor = time_ms([&] {
      bare_durable_write(bare / "articles" / "article.json", article_text, FolderFlush::Yes);
      bare_durable_write(bare / "prefs.json", prefs_text, FolderFlush::Yes);
    });
    if (i >= 5) {  // the first rounds warm the caches and fill the backups
      steps.push_back(step);
      floors.push_back(floor);
    }
  }
  const double step_ms = median_ms(steps), floor_ms = median_ms(floors);
  std::printf("one autosave step (article %zu bytes, prefs.json %zu bytes), median of %d:\n", article_bytes,
              prefs_bytes, rounds);
  std::printf("  quorlin_library_save step       %8.3f ms  (arguments read, backups rotated, both files written)\n",
              step_ms);
  std::printf("  2 bare durable writes (floor)   %8.3f ms  (write, fsync, rename, folder fsync each)\n", floor_ms);
  std::printf("  ratio step / floor              %8.2f  (goal <= 1.3)\n", step_ms / floor_ms);
  fs::remove_all(root);
  return 0;
}
