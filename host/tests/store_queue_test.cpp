// The store's serial queue: its tasks never overlap, whatever their kind and
// however many workers the pool has, which is what lets every write of a
// store file use the same fixed sibling name.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "main/library_commands.h"
#include "main/store_queue.h"
#include "storage/safe_write.h"
#include "support/storage_fixture.h"

namespace {

using namespace storetest;

class StoreQueueTest : public StoreTest {};

TEST_F(StoreQueueTest, TwoWritesToTheSameNameNeverOverlap) {
  app().use_pool(8);  // the real shell's worker count: room for overlap
  host::StoreQueue queue;
  const fs::path target = make_folder("library") / "prefs.json";
  constexpr int kTasks = 24;

  std::mutex mu;
  std::condition_variable cv;
  int inside = 0, most_inside = 0, done = 0, submitted = 0;
  std::vector<std::string> failures;
  std::set<std::string> contents;

  auto task = [&](int i) {
    {
      std::unique_lock lock(mu);
      most_inside = std::max(most_inside, ++inside);
      // The first task stays inside until every task was submitted, and then
      // gives any task the queue wrongly started beside it time to show up.
      if (i == 0) {
        cv.wait(lock, [&] { return submitted == kTasks; });
        cv.wait_for(lock, std::chrono::seconds(2), [&] { return inside > 1; });
      }
    }
    const std::string content = "content of write " + std::to_string(i);
    const std::string failure = failure_of([&] { storage::replace_file(target, content); });
    std::lock_guard lock(mu);
    if (!failure.empty()) failures.push_back(failure);
    contents.insert(content);
    --inside;
    ++done;
    cv.notify_all();
  };

  // Submitted from several threads at once, saves and other commands mixed.
  std::vector<std::thread> senders;
  for (int s = 0; s < 4; ++s)
    senders.emplace_back([&, s] {
      for (int i = s; i < kTasks; i += 4) {
        queue.submit(app(), i % 2 ? host::StoreQueue::Kind::Save : host::StoreQueue::Kind::Other, [&, i] { task(i); });
        std::lock_guard lock(mu);
        ++submitted;
        cv.notify_all();
      }
    });
  for (auto& t : senders) t.join();

  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return done == kTasks; }));
  }
  app().drain();  // the queue's last turn has ended before the queue goes
  EXPECT_EQ(most_inside, 1) << "two tasks of the queue ran at once";
  EXPECT_EQ(failures, std::vector<std::string>{});
  EXPECT_EQ(contents.count(read_file(target)), 1u);
  EXPECT_FALSE(is_present(storage::temp_sibling(target)));
}

TEST_F(StoreQueueTest, TheChosenFolderIsWrittenInTheQueueAfterTheTaskBeforeIt) {
  const fs::path chosen = make_folder("chosen");
  configure("before");
  app().dialogs_.answers.push_back(shell::PickedLocation{true, chosen, ""});

  std::mutex mu;
  std::condition_variable cv;
  bool holding = false, released = false, answered = false;
  std::string pointer_while_held, answer;
  // A task of the store's queue (a clear, say) is running when the folder is chosen.
  host::store_queue().submit(app(), host::StoreQueue::Kind::Other, [&] {
    std::unique_lock lock(mu);
    holding = true;
    cv.notify_all();
    cv.wait(lock, [&] { return released; });
    pointer_while_held = read_file(pointer_file());
  });
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return holding; }));
  }
  std::thread chooser([&] {
    std::string a = answer_of([&] { return host::cmd_choose_folder(app()); });
    std::lock_guard lock(mu);
    answer = std::move(a);
    answered = true;
    cv.notify_all();
  });
  {
    // Time enough for a choice that skipped the queue to answer.
    std::unique_lock lock(mu);
    EXPECT_FALSE(cv.wait_for(lock, std::chrono::seconds(2), [&] { return answered; }))
        << "the folder choice answered while the queue's task held the store";
    released = true;
    cv.notify_all();
  }
  chooser.join();
  app().drain();
  EXPECT_EQ(pointer_while_held, "before");
  EXPECT_EQ(answer, Json(chosen.string()).dump());
  EXPECT_EQ(read_file(pointer_file()), chosen.string());
  EXPECT_FALSE(is_present(storage::temp_sibling(pointer_file())));
}

}  // namespace
