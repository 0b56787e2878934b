// storage_lock: locked commands run one at a time; a reported failure leaves
// the lock usable; an internal fault inside it marks it failed for good.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "main/commands.h"
#include "main/library_commands.h"
#include "storage/fs.h"
#include "support/storage_fixture.h"

namespace {

using namespace storetest;

class StorageLock : public StoreTest {};

TEST_F(StorageLock, LockedBodiesNeverOverlap) {
  std::atomic<int> inside{0}, most{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i)
        host::with_storage_lock([&] {
          const int now = ++inside;
          int seen = most.load();
          while (now > seen && !most.compare_exchange_weak(seen, now)) {
          }
          std::this_thread::yield();
          --inside;
          return std::string("null");
        });
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(most.load(), 1);
}

TEST_F(StorageLock, ReportedFailuresLeaveTheLockUsable) {
  EXPECT_EQ(answer_of([] { return host::with_storage_lock([]() -> std::string { throw host::CommandFailure("a"); }); }), "!a");
  EXPECT_EQ(answer_of([] { return host::with_storage_lock([]() -> std::string { storage::fail("b"); }); }), "!b");
  EXPECT_EQ(answer_of([&] { return host::cmd_library_save(app(), Json::object(), nullptr); }), "!Missing article ID");
  EXPECT_EQ(answer_of([&] { return host::cmd_save_prefs(app(), nullptr); }), "null");
}

// Last in this file: the failed mark lasts until the process ends.
TEST_F(StorageLock, AnInternalFaultPoisonsTheLockForEveryLockedCommand) {
  fs::create_directories(default_library() / "articles");
  write_file(default_library() / "prefs.json", "{}");
  const auto before = snapshot(root());

  EXPECT_THROW(host::with_storage_lock([]() -> std::string { throw std::logic_error("internal fault"); }),
               std::logic_error);
  const std::string poisoned = "!poisoned lock: another task failed inside";
  EXPECT_EQ(answer_of([&] { return host::cmd_library_load(app()); }), poisoned);
  EXPECT_EQ(answer_of([&] { return host::cmd_library_retry(app()); }), poisoned);
  EXPECT_EQ(answer_of([&] { return host::cmd_library_save(app(), article("a1"), Json::object()); }), poisoned);
  EXPECT_EQ(answer_of([&] { return host::cmd_save_prefs(app(), Json::object()); }), poisoned);
  EXPECT_EQ(answer_of([&] { return host::cmd_clear(app()); }), poisoned);
  EXPECT_EQ(snapshot(root()), before) << "a poisoned command does nothing else";

  // The lock was released, not left held: an unlocked command still answers,
  // and so does the dispatcher, from a task.
  EXPECT_NE(answer_of([&] { return host::cmd_load(app()); }).front(), '!');
  auto reply = std::make_shared<fake::RecordingReply>();
  shell::Call call{"quorlin_library_save", Json{{"doc", article("a1")}, {"prefs", nullptr}}, reply};
  ASSERT_TRUE(host::command_router(app(), call));
  ASSERT_TRUE(reply->wait());
  app().drain();
  EXPECT_FALSE(reply->ok());
  EXPECT_EQ(reply->value(), "poisoned lock: another task failed inside");
}

}  // namespace
