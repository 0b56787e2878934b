/*
 * Implements the fake shell's recording side. RecordingReply keeps only the first answer under its
 * mutex and wakes anyone waiting. Every FakeDialogs call goes through next(), which records what
 * was shown, blocks while the dialogs are held, and then hands out the next queued answer. FakeApp
 * runs spawned tasks either on a thread per task or on a worker pool fed by queue_. It counts them
 * in running_ so drain() can wait for zero. FakeBuilder builds a FakeApplication whose run() calls
 * the test's hook and then ends the process.
 */
#include "fake_shell.h"

#include <cstdlib>

namespace fake {

// Only the first answer is stored; later resolves or rejects only raise the count, so answers()
// above 1 exposes a doubled reply while value() still shows the first.
void RecordingReply::set(bool ok, std::string text) {
  std::lock_guard lock(mu_);
  if (++answers_ == 1) {
    ok_ = ok;
    text_ = std::move(text);
    answered_on_ = std::this_thread::get_id();
  }
  cv_.notify_all();
}
// The predicate returns at once when the answer came before the wait began, and it ignores
// spurious wakeups.
bool RecordingReply::wait(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, timeout, [&] { return answers_ > 0; });
}
bool RecordingReply::answered() const {
  std::lock_guard lock(mu_);
  return answers_ > 0;
}
bool RecordingReply::ok() const {
  std::lock_guard lock(mu_);
  return ok_;
}
std::string RecordingReply::value() const {
  std::lock_guard lock(mu_);
  return text_;
}
int RecordingReply::answers() const {
  std::lock_guard lock(mu_);
  return answers_;
}
std::thread::id RecordingReply::answered_on() const {
  std::lock_guard lock(mu_);
  return answered_on_;
}

// The factor is recorded even when the call then fails.
bool FakeWindow::set_zoom(double factor, std::string& error) {
  zooms.push_back(factor);
  if (fail) {
    error = *fail;
    return false;
  }
  return true;
}

// The description is recorded and open_ raised before blocking, so a test can see a held dialog as
// open. Answers are taken in FIFO order only after release. An empty deque gives nullopt, just
// like a queued nullopt entry.
std::optional<shell::PickedLocation> next(FakeDialogs& d, std::string shown) {
  std::unique_lock lock(d.mu);
  d.shown.push_back(std::move(shown));
  ++d.open_;
  d.released_.wait(lock, [&] { return !d.held_; });
  --d.open_;
  if (d.answers.empty()) return std::nullopt;
  auto a = d.answers.front();
  d.answers.pop_front();
  return a;
}

void FakeDialogs::hold() {
  std::lock_guard lock(mu);
  held_ = true;
}
void FakeDialogs::release() {
  {
    std::lock_guard lock(mu);
    held_ = false;
  }
  // Waiters are notified after the lock is dropped, so they do not wake straight into a held
  // mutex.
  released_.notify_all();
}
int FakeDialogs::open_now() const {
  // mu is a public, non-mutable member, so this const method has to cast to lock it.
  std::lock_guard lock(const_cast<std::mutex&>(mu));
  return open_;
}

std::optional<shell::PickedLocation> FakeDialogs::pick_folder(const std::string& title) {
  return next(*this, "folder:" + title);
}
std::optional<shell::PickedLocation> FakeDialogs::pick_file(const shell::FileFilter& filter) {
  std::string desc = "open:" + filter.name;
  for (const auto& e : filter.extensions) desc += ":" + e;
  return next(*this, desc);
}
std::optional<shell::PickedLocation> FakeDialogs::save_file(const std::string& suggested_name) {
  return next(*this, "save:" + suggested_name);
}

std::optional<std::string> FakeClipboard::write_text(const std::string& t) {
  std::lock_guard lock(mu);
  if (write_error) return write_error;
  text = t;
  return std::nullopt;
}

FakeApp::FakeApp() = default;
// Dialogs are released first, otherwise a task blocked in next() would keep drain() waiting
// forever. Draining before stopping_ is set lets workers finish queued tasks. Every thread, pooled
// or per-task, is then joined.
FakeApp::~FakeApp() {
  dialogs_.release();
  drain();
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
}

// A nonzero pool_size_ switches spawn() to the queue; calling this again adds more workers.
void FakeApp::use_pool(int workers) {
  std::lock_guard lock(mu_);
  pool_size_ = workers;
  for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

void FakeApp::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mu_);
      queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // A worker returns only when stopping_ is set and nothing is left queued.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

// Counts the task and runs it where it was put; mu_ is held by the caller.
void FakeApp::start(std::function<void()> task) {
  // The counts rise under the caller's lock before the thread exists, so drain() cannot see zero
  // before the task has run.
  ++running_;
  ++spawned_;
  threads_.emplace_back([this, task = std::move(task)] {
    task();
    std::lock_guard inner(mu_);
    --running_;
    idle_.notify_all();
  });
}

// This always takes a thread of its own, even with a pool, so a dialog task blocked in next()
// never occupies a worker.
void FakeApp::spawn_dialog_task(std::function<void()> task) {
  std::lock_guard lock(mu_);
  start(std::move(task));
}

bool FakeApp::emit(const std::string& event, const shell::Json& payload) {
  std::lock_guard lock(mu_);
  if (emit_fails) return false;
  emitted_.push_back({event, payload});
  return true;
}
void FakeApp::request_exit(int code) {
  std::lock_guard lock(mu_);
  exits_.push_back(code);
}
void FakeApp::show_message(const std::string& text, std::function<void()> on_closed) {
  messages.push_back(text);
  message_closed_ = std::move(on_closed);
}
void FakeApp::close_message() {
  // The handler is cleared before it runs, so one it installs by showing another message survives.
  auto fn = std::move(message_closed_);
  message_closed_ = nullptr;
  if (fn) fn();
}
void FakeApp::request_restart() { request_exit(shell::kRestartCode); }
shell::Window* FakeApp::window(const std::string& label) {
  // Only the main window is found, and only while has_window is set and the label matches label_.
  return has_window && label == main_window.label_ ? &main_window : nullptr;
}
void FakeApp::spawn(std::function<void()> task) {
  std::lock_guard lock(mu_);
  // Without a pool, the task is started here while the lock is still held, as start() requires.
  if (pool_size_ == 0) return start(std::move(task));
  ++running_;
  ++spawned_;
  queue_.push_back([this, task = std::move(task)] {
    task();
    std::lock_guard inner(mu_);
    --running_;
    idle_.notify_all();
  });
  queued_.notify_one();
}
// A task spawned by a running task is counted before its parent finishes, so this also waits for
// it.
void FakeApp::drain() {
  std::unique_lock lock(mu_);
  idle_.wait(lock, [&] { return running_ == 0; });
}
std::vector<FakeApp::Emitted> FakeApp::emitted() const {
  std::lock_guard lock(mu_);
  return emitted_;
}
std::vector<int> FakeApp::exit_requests() const {
  std::lock_guard lock(mu_);
  return exits_;
}
int FakeApp::spawned() const {
  std::lock_guard lock(mu_);
  return spawned_;
}

namespace {
class FakeApplication : public shell::Application {
 public:
  explicit FakeApplication(std::function<void()> on_run) : on_run_(std::move(on_run)) {}
  shell::App& handle() override { return app_; }
  [[noreturn]] void run(shell::RunEventHandler) override {
    if (on_run_) on_run_();
    // std::_Exit ends the process without running destructors or atexit handlers, so run() never
    // returns.
    std::_Exit(0);
  }
  FakeApp app_;
  std::function<void()> on_run_;
};
}  // namespace

std::unique_ptr<shell::Application> FakeBuilder::build(const config::AppContext&) {
  // The step is recorded even when the build hands over and answers null.
  steps.push_back("build");
  if (handed_over) return nullptr;
  auto app = std::make_unique<FakeApplication>(on_run);
  if (menu) menu(app->app_);  // a failure propagates as the build's failure
  return app;
}

}  // namespace fake
