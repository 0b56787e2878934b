#include "main/protocol.h"

namespace host {

std::atomic<bool> exit_allowed{false};

void on_close_requested(shell::App& app, shell::Window&, shell::WindowEvent& event) {
  if (event.kind != shell::WindowEvent::Kind::CloseRequested) return;
  event.prevent_close = true;
  app.emit("quorlin-close", nullptr);  // a failure leaves the close refused; the writer may ask again
}

void on_exit_requested(shell::App& app, shell::RunEvent& event) {
  if (event.kind != shell::RunEvent::Kind::ExitRequested) return;
  if (exit_allowed.load(std::memory_order_seq_cst)) return;
  if (event.code != shell::kRestartCode) event.prevent_exit = true;
  app.emit("quorlin-close", nullptr);
}

void quorlin_close(shell::App& app) {
  exit_allowed.store(true, std::memory_order_seq_cst);
  app.request_exit(0);
}

}  // namespace host
