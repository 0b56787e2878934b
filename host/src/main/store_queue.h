// The order in which the locked library commands run. They run one at a
// time, each as one task on the shell's pool, so a command waiting for the
// store never holds a worker; a waiting save goes before every waiting
// command that is not a save, so a save waits only for the one command that
// holds the store's lock (and for saves that arrived before it).
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "shell/shell.h"

namespace host {

class StoreQueue {
 public:
  enum class Kind { Save, Other };
  void submit(shell::App& app, Kind kind, std::function<void()> task);

 private:
  struct Item {
    shell::App* app;
    std::function<void()> task;
  };
  void start_next_locked();
  std::mutex mu_;
  std::deque<Item> saves_, others_;
  bool running_ = false;  // guarded by mu_
};

// The process-wide queue in front of storage_lock.
StoreQueue& store_queue();

}  // namespace host
