// A save killed at any moment never leaves a damaged article or backup: a
// child process saves one article in a loop with growing bodies while this
// test kills it with SIGKILL at random moments.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <regex>

#include "storage/articles.h"
#include "storage/listing.h"
#include "support/storage_fixture.h"

namespace {

using namespace storetest;

// The body of save number i: its number, then a length that grows with it.
std::string body_of_save(long i) { return "v" + std::to_string(i) + ":" + std::string((i % 1000) * 97, 'x'); }

// The save number a body came from, or -1 when it is no saved body.
long save_number(const std::string& body) {
  const auto colon = body.find(':');
  if (body.size() < 3 || body[0] != 'v' || colon == std::string::npos) return -1;
  const long i = std::stol(body.substr(1, colon - 1));
  return body == body_of_save(i) ? i : -1;
}

[[noreturn]] void save_forever(const fs::path& library, long first) {
  for (long i = first;; ++i) {
    try {
      storage::save_article(library, article("a1", body_of_save(i), "Crash " + std::to_string(i)));
    } catch (...) {
      ::_exit(3);
    }
  }
}

class StorageCrashSafety : public StoreTest {};

TEST_F(StorageCrashSafety, KilledSavesLeaveEveryFileWhole) {
  const fs::path library = make_folder("library");
  const fs::path articles = library / "articles";
  fs::create_directory(articles);
  write_file(library / "notes.txt", "the writer's own file");
  write_file(library / "prefs.json", "{}");
  storage::save_article(library, article("other", "another article"));
  const auto is_a1_file = [](const std::string& name) {
    return name == "articles/a1.json" || name == "articles/a1.tmp" || name.rfind("articles/a1.backup.", 0) == 0;
  };
  const auto others = [&] {
    auto entries = snapshot(library);
    std::erase_if(entries, [&](const auto& e) { return is_a1_file(e.first); });
    return entries;
  };
  const auto untouched = others();

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  // Kills land at random moments within a window that widens while no save
  // completes, so a slow disk still sees saves finish between kills.
  int window_us = 6000, kills_without_progress = 0;
  SCOPED_TRACE("seed " + std::to_string(seed));

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  long newest = -1;  // the newest save seen in the article file
  int kills = 0;
  while (kills < 250 && std::chrono::steady_clock::now() < deadline) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) save_forever(library, newest + 1);
    ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, window_us)(random)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the saving child failed: status " << status;
    ++kills;

    if (is_present(articles / "a1.json")) {
      const auto current = storage::read_article_file(articles / "a1.json");
      ASSERT_TRUE(current) << "after kill " << kills << " the article file is damaged";
      const long i = save_number((*current)["body"]);
      ASSERT_GE(i, 0) << "after kill " << kills << " the article holds a body never saved";
      ASSERT_GE(i, newest) << "after kill " << kills << " the article went back to an older save";
      kills_without_progress = i > newest ? 0 : kills_without_progress + 1;
      newest = i;
    } else {
      ++kills_without_progress;
    }
    if (kills_without_progress >= 10 && window_us < 400000) {
      window_us *= 2;
      kills_without_progress = 0;
    }
    for (int n = 1; n <= 3; ++n) {
      const fs::path backup = articles / ("a1.backup." + std::to_string(n) + ".json");
      if (!is_present(backup)) continue;
      const auto value = storage::read_article_file(backup);
      ASSERT_TRUE(value) << "after kill " << kills << " " << backup << " is damaged";
      ASSERT_GE(save_number((*value)["body"]), 0) << backup;
    }
    Json listing;
    ASSERT_NO_THROW(listing = storage::list_library(library)) << "after kill " << kills;
    ASSERT_EQ(listing["recovered"], Json::array()) << "after kill " << kills;
    ASSERT_EQ(others(), untouched) << "after kill " << kills;
  }
  EXPECT_GE(kills, 200) << "too few kills before the time limit";
  EXPECT_GT(newest, 0) << "the child never completed a save: the test proved nothing";
}

}  // namespace
