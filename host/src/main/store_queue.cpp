/*
 * Runs submitted tasks one at a time on the shell's pool, taking waiting saves before the others.
 * Each finished task starts the next one under the same mutex, so running_ stays true until both
 * queues are empty.
 */
#include "main/store_queue.h"

namespace host {

void StoreQueue::submit(shell::App& app, Kind kind, std::function<void()> task) {
  std::lock_guard lock(mu_);
  (kind == Kind::Save ? saves_ : others_).push_back(Item{&app, std::move(task)});
  if (!running_) start_next_locked();
}

void StoreQueue::start_next_locked() {
  auto& from = saves_.empty() ? others_ : saves_;
  if (from.empty()) {
    running_ = false;
    return;
  }
  running_ = true;
  Item item = std::move(from.front());
  from.pop_front();
  item.app->spawn([this, task = std::move(item.task)] {
    // The task answers its own call; whatever happens, the next one starts.
    try {
      task();
    } catch (...) {
    }
    std::lock_guard lock(mu_);
    start_next_locked();
  });
}

StoreQueue& store_queue() {
  static StoreQueue queue;
  return queue;
}

}  // namespace host
