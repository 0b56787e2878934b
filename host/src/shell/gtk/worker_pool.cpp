#include "shell/gtk/worker_pool.h"

#include <thread>

namespace shell::gtk {

WorkerPool::WorkerPool(int threads) {
  for (int i = 0; i < threads; ++i) std::thread([this] { work(); }).detach();
}

void WorkerPool::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(task));
  }
  cv_.notify_one();
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [&] { return !queue_.empty(); });
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // A task answers its own failures; anything else must not end the worker.
    try {
      task();
    } catch (...) {
    }
  }
}

}  // namespace shell::gtk
