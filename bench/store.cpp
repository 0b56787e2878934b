// Times the article store: quorlin_library_save of a 2,000-word article
// against a bare write + fsync + rename of the same bytes, and the listing of
// a library of 1,000 articles. Not part of the tests.
//
//   cmake --build <build> --target bench-store && <build>/bench-store
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "main/library_commands.h"
#include "storage/articles.h"
#include "storage/listing.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Just enough of an application for the store: its two folders.
class BenchApp : public shell::App {
 public:
  explicit BenchApp(fs::path root) : root_(std::move(root)) {}
  bool emit(const std::string&, const Json&) override { return true; }
  void request_exit(int) override {}
  void request_restart() override {}
  shell::Window* window(const std::string&) override { return nullptr; }
  fs::path config_dir() const override { return root_ / "config"; }
  fs::path data_dir() const override { return root_ / "data"; }
  void spawn(std::function<void()> task) override { task(); }
  void spawn_dialog_task(std::function<void()> task) override { task(); }
  shell::FileDialogs& dialogs() override { throw std::logic_error("no dialogs"); }
  shell::Clipboard& clipboard() override { throw std::logic_error("no clipboard"); }

 private:
  fs::path root_;
};

std::string words(int count, int seed) {
  static const char* kWords[] = {"the", "writer", "reviews", "a", "clear", "sentence", "before", "moving",
                                 "on", "to", "longer", "paragraphs", "which", "often", "need", "care"};
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += kWords[(i * 7 + seed) % 16];
    text += (i % 12 == 11) ? ". " : " ";
    if (i % 120 == 119) text += "\n\n";
  }
  return text;
}

Json make_article(const std::string& id, int words_count, int seed) {
  return Json{{"id", id},
              {"title", "Article " + id},
              {"body", words(words_count, seed)},
              {"modeId", "clear"},
              {"createdAt", "2026-01-01T00:00:00.000Z"},
              {"updatedAt", "2026-01-02T00:00:00.000Z"},
              {"ruleOverrides", Json::object()},
              {"ignoredRuleIds", Json::array()},
              {"ignoredTerms", Json::array()},
              {"personalWords", Json::array()},
              {"dismissedNotes", Json::array()},
              {"trashedAt", nullptr}};
}

void bare_durable_write(const fs::path& target, const std::string& bytes) {
  const fs::path sibling = fs::path(target).replace_extension("tmp");
  const int fd = ::open(sibling.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0 ||
      ::rename(sibling.c_str(), target.c_str()) != 0)
    throw std::runtime_error("bare write failed");
  ::close(fd);
}

double median_ms(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

template <class Op>
double time_ms(Op&& op) {
  const auto start = Clock::now();
  op();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
  std::string pattern = (fs::temp_directory_path() / "quorlin-bench-store-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  const fs::path root = pattern;
  BenchApp app(root);
  const Json prefs = {{"theme", "system"}, {"fontSize", 18}, {"wpm", 230}};

  // Saves of one 2,000-word article, alternated with bare durable writes of
  // the same bytes, so both see the same disk conditions.
  const fs::path bare_folder = root / "bare";
  fs::create_directories(bare_folder);
  std::vector<double> saves, bares, articles_only;
  std::size_t bytes = 0;
  for (int i = 0; i < rounds + 5; ++i) {
    const Json article = make_article("article-bench", 2000, i);
    const std::string text = storage::to_stored_json(article);
    bytes = text.size();
    const double save = time_ms([&] { host::cmd_library_save(app, article, prefs); });
    const double bare = time_ms([&] { bare_durable_write(bare_folder / "article-bench.json", text); });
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
  for (int i = 0; i < 1000; ++i) storage::save_article(library, make_article("article-" + std::to_string(i), 300, i));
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
