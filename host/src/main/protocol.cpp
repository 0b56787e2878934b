#include "main/protocol.h"

namespace host {

std::atomic<bool> exit_allowed{false};
PageLife page_life;

void on_close_requested(shell::App& app, shell::Window&, shell::WindowEvent& event) {
  if (event.kind != shell::WindowEvent::Kind::CloseRequested) return;
  // No page can settle anything, so waiting for one would keep the window open for good.
  if (!page_life.live) return;
  event.prevent_close = true;
  app.emit("quorlin-close", nullptr);  // a failure leaves the close refused; the writer may ask again
}

void on_exit_requested(shell::App& app, shell::RunEvent& event) {
  if (event.kind != shell::RunEvent::Kind::ExitRequested) return;
  if (exit_allowed.load(std::memory_order_seq_cst)) return;
  if (!page_life.live) {
    if (event.code != shell::kRestartCode) event.code = 0;
    return;
  }
  if (event.code != shell::kRestartCode) event.prevent_exit = true;
  app.emit("quorlin-close", nullptr);
}

void on_page_terminated(shell::App& app, shell::Window& window, shell::WindowEvent& event) {
  if (event.kind != shell::WindowEvent::Kind::PageTerminated) return;
  page_terminated(app, window, std::chrono::steady_clock::now());
}

void page_terminated(shell::App& app, shell::Window& window, std::chrono::steady_clock::time_point now) {
  page_life.live = false;
  const bool again = page_life.last_termination && now - *page_life.last_termination < kRestartWindow;
  page_life.last_termination = now;
  if (again) {
    // Reloading once more would likely end the same way, over and over.
    page_life.restart_untold = false;
    app.show_message(kViewStoppedAgainText, [&app] { app.request_exit(0); });
    return;
  }
  page_life.restart_untold = true;
  window.reload_page();
}

void quorlin_close(shell::App& app) {
  exit_allowed.store(true, std::memory_order_seq_cst);
  app.request_exit(0);
}

bool page_started() {
  page_life.live = true;
  const bool restarted = page_life.restart_untold;
  page_life.restart_untold = false;
  return restarted;
}

}  // namespace host
