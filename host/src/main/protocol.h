// The close and exit protocol: the window never closes and the application
// never exits on its own account until the page has settled its work. When
// the web view's process ends, nothing is left to settle: a close or exit
// then goes on at once, and the page is loaded again.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>

#include "shell/shell.h"

namespace host {

// Set only by quorlin_close; never cleared.
extern std::atomic<bool> exit_allowed;

// The page as the host knows it. Main thread only.
struct PageLife {
  // A page is there to answer "quorlin-close": from start-up, and again from
  // the first quorlin_load after the page was loaded again.
  bool live = true;
  // The page was loaded again after its process ended; the next quorlin_load tells it.
  bool restart_untold = false;
  std::optional<std::chrono::steady_clock::time_point> last_termination;
};
extern PageLife page_life;

// A second end of the web view's process this soon after the first one is
// not met with another reload: the writer is told and the application exits.
inline constexpr std::chrono::seconds kRestartWindow{60};

// The message of a second end: nothing is loaded again, and the application
// closes once the writer has read it (or closes the window, or quits). The
// page's own notice after a reload is the page's text.
inline constexpr const char* kViewStoppedAgainText =
    "The view stopped unexpectedly again, so quorlin will close. Everything that was saved is in the library.";

void on_close_requested(shell::App& app, shell::Window& window, shell::WindowEvent& event);
void on_exit_requested(shell::App& app, shell::RunEvent& event);
// The window-event handler for the end of the web view's process.
void on_page_terminated(shell::App& app, shell::Window& window, shell::WindowEvent& event);
// Its body, at a given time.
void page_terminated(shell::App& app, shell::Window& window, std::chrono::steady_clock::time_point now);
// The body of the synchronous command quorlin_close.
void quorlin_close(shell::App& app);
// Called as the page's quorlin_load starts: the page is live again. Answers
// whether it is the first load after a reload that followed a termination.
bool page_started();

}  // namespace host
