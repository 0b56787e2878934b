// Where the asynchronous commands wait, against the fake shell: an open
// file dialog holds no worker of the pool, and a save waits only for the
// one command that holds the store's lock, however many listings queue.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "main/commands.h"
#include "main/library_commands.h"
#include "support/storage_fixture.h"

namespace {

using namespace storetest;

// Appends its label to a shared list when answered.
class OrderedReply : public shell::Reply {
 public:
  OrderedReply(std::string label, std::vector<std::string>& order, std::mutex& mu, std::condition_variable& cv)
      : label_(std::move(label)), order_(order), mu_(mu), cv_(cv) {}
  void resolve(std::string json) override { record(true, json); }
  void reject(std::string message) override { record(false, message); }
  bool ok = false;
  std::string text;

 private:
  void record(bool answer_ok, const std::string& t) {
    std::lock_guard lock(mu_);
    ok = answer_ok;
    text = t;
    order_.push_back(label_);
    cv_.notify_all();
  }
  std::string label_;
  std::vector<std::string>& order_;
  std::mutex& mu_;
  std::condition_variable& cv_;
};

class CommandScheduling : public StoreTest {};

TEST_F(CommandScheduling, OpenDialogsLeaveThePoolFreeForSaves) {
  app().use_pool(8);  // the real shell's worker count
  app().dialogs_.hold();
  std::vector<std::shared_ptr<fake::RecordingReply>> dialogs;
  for (int i = 0; i < 9; ++i) {
    auto reply = std::make_shared<fake::RecordingReply>();
    shell::Call call{i % 2 ? "quorlin_open_file" : "quorlin_save_as", {{"name", "a.md"}, {"content", "x"}}, reply};
    ASSERT_TRUE(host::command_router(app(), call));
    dialogs.push_back(reply);
  }
  for (int i = 0; i < 200 && app().dialogs_.open_now() < 9; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(app().dialogs_.open_now(), 9);

  auto save = std::make_shared<fake::RecordingReply>();
  shell::Call call{"quorlin_library_save", {{"doc", article("a1")}, {"prefs", Json::object()}}, save};
  ASSERT_TRUE(host::command_router(app(), call));
  ASSERT_TRUE(save->wait(std::chrono::seconds(20))) << "the save waited behind the open dialogs";
  EXPECT_TRUE(save->ok()) << save->value();
  EXPECT_TRUE(is_present(default_library() / "articles" / "a1.json"));
  for (const auto& d : dialogs) EXPECT_FALSE(d->answered());

  app().dialogs_.release();
  for (const auto& d : dialogs) EXPECT_TRUE(d->wait());
}

TEST_F(CommandScheduling, ASaveWaitsOnlyForTheCommandHoldingTheLock) {
  app().use_pool(8);
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> order;
  std::vector<std::shared_ptr<OrderedReply>> replies;

  // Something else holds the store's lock while the calls arrive.
  std::mutex gate_mu;
  std::condition_variable gate_cv;
  bool held = false, open = false;
  std::thread holder([&] {
    host::with_storage_lock([&] {
      std::unique_lock lock(gate_mu);
      held = true;
      gate_cv.notify_all();
      gate_cv.wait(lock, [&] { return open; });
      return std::string("null");
    });
  });
  {
    std::unique_lock lock(gate_mu);
    gate_cv.wait(lock, [&] { return held; });
  }

  auto send = [&](const std::string& label, const std::string& name, Json args) {
    auto reply = std::make_shared<OrderedReply>(label, order, mu, cv);
    shell::Call call{name, std::move(args), reply};
    ASSERT_TRUE(host::command_router(app(), call));
    replies.push_back(reply);
  };
  for (int i = 0; i < 20; ++i) send("list" + std::to_string(i), i % 2 ? "quorlin_library_retry" : "quorlin_library_load", {});
  send("save", "quorlin_library_save", {{"doc", article("a1")}, {"prefs", Json::object()}});
  send("prefs", "quorlin_save_prefs", {{"prefs", Json::object()}});
  {
    std::lock_guard lock(gate_mu);
    open = true;
  }
  gate_cv.notify_all();
  holder.join();

  std::unique_lock lock(mu);
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return order.size() == 22; }));
  // The first listing had taken its turn before the save arrived; the two
  // saves come next, in their order, then the other listings in theirs.
  std::vector<std::string> want{"list0", "save", "prefs"};
  for (int i = 1; i < 20; ++i) want.push_back("list" + std::to_string(i));
  EXPECT_EQ(order, want);
  for (const auto& r : replies) EXPECT_TRUE(r->ok) << r->text;
}

}  // namespace
