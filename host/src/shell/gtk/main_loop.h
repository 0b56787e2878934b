// The one way onto the GLib main loop, where every GTK and WebKit call runs.
#pragma once

#include <functional>
#include <future>

namespace shell::gtk {

bool on_main_thread();

enum class When {
  Now,    // at once when already on the main loop, else queued
  Later,  // always queued, never inside the caller
};

void run_on_main(std::function<void()> fn, When when = When::Now);

// Runs `fn` on the main loop and waits for its result (from another thread).
template <typename T>
T call_on_main(std::function<T()> fn) {
  if (on_main_thread()) return fn();
  std::promise<T> done;
  auto answer = done.get_future();
  run_on_main([&] {
    try {
      done.set_value(fn());
    } catch (...) {
      done.set_exception(std::current_exception());
    }
  });
  return answer.get();
}

}  // namespace shell::gtk
