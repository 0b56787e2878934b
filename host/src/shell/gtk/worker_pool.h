// A fixed pool of worker threads for the application's asynchronous commands.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace shell::gtk {

class WorkerPool {
 public:
  explicit WorkerPool(int threads);
  void spawn(std::function<void()> task);

 private:
  void work();
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace shell::gtk
