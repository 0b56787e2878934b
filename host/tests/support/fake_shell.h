// A fake shell for driving the host without a display: it records emitted
// events, exit requests and answers, runs spawned tasks on real threads, and
// lets a test answer file dialogs and read the clipboard.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/app_context.h"
#include "shell/shell.h"

namespace fake {

// Records the one answer of a call; wait() blocks until it arrives.
class RecordingReply : public shell::Reply {
 public:
  void resolve(std::string json_text) override { set(true, std::move(json_text)); }
  void reject(std::string message) override { set(false, std::move(message)); }
  // Waits (up to the timeout) and answers true when an answer came.
  bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool answered() const;
  bool ok() const;
  std::string value() const;  // the JSON text, or the failure text
  int answers() const;
  std::thread::id answered_on() const;  // the thread of the first answer

 private:
  void set(bool ok, std::string text);
  mutable std::mutex mu_;
  std::condition_variable cv_;
  int answers_ = 0;
  bool ok_ = false;
  std::string text_;
  std::thread::id answered_on_;
};

class FakeWindow : public shell::Window {
 public:
  std::string label() const override { return label_; }
  bool set_zoom(double factor, std::string& error) override;
  void reload_page() override { ++reloads; }
  std::string label_ = "main";
  int reloads = 0;                   // how often the page was loaded again
  std::vector<double> zooms;         // every factor asked for
  std::optional<std::string> fail;  // when set, set_zoom fails with this
};

class FakeDialogs : public shell::FileDialogs {
 public:
  std::optional<shell::PickedLocation> pick_folder(const std::string& title) override;
  std::optional<shell::PickedLocation> pick_file(const shell::FileFilter& filter) override;
  std::optional<shell::PickedLocation> save_file(const std::string& suggested_name) override;
  // Answers given to the next dialogs, in order; none left means cancel.
  std::deque<std::optional<shell::PickedLocation>> answers;
  // What each dialog was shown with ("folder:<title>", "open:<filter>", "save:<name>").
  std::vector<std::string> shown;
  std::mutex mu;
  // While held, every dialog stays open (its caller waits) until release().
  void hold();
  void release();
  int open_now() const;  // dialogs shown and not yet answered

 private:
  friend std::optional<shell::PickedLocation> next(FakeDialogs&, std::string);
  std::condition_variable released_;
  bool held_ = false;
  int open_ = 0;
};

class FakeClipboard : public shell::Clipboard {
 public:
  std::optional<std::string> open_error() const override { return open_error_; }
  std::optional<std::string> write_text(const std::string& text) override;
  std::optional<std::string> open_error_;
  std::optional<std::string> write_error;
  std::string text;
  std::mutex mu;
};

class FakeApp : public shell::App {
 public:
  FakeApp();
  ~FakeApp() override;
  bool emit(const std::string& event, const shell::Json& payload) override;
  void request_exit(int code) override;
  void request_restart() override;
  shell::Window* window(const std::string& label) override;
  std::filesystem::path config_dir() const override { return config_dir_; }
  std::filesystem::path data_dir() const override { return data_dir_; }
  void spawn(std::function<void()> task) override;
  // Counted with the tasks, always on a thread of its own.
  void spawn_dialog_task(std::function<void()> task) override;
  shell::FileDialogs& dialogs() override { return dialogs_; }
  shell::Clipboard& clipboard() override { return clipboard_; }
  // Records the message; close_message() plays the writer closing it.
  void show_message(const std::string& text, std::function<void()> on_closed) override;
  void close_message();
  std::vector<std::string> messages;  // every message shown
  void announce(const std::string& text) override { announced.push_back(text); }
  std::vector<std::string> announced;  // every text handed to assistive technology

  // Waits until every spawned task has finished.
  void drain();
  // With a pool size, spawn() runs tasks on that many worker threads, as the
  // real shell does; without one, each task gets a thread of its own.
  void use_pool(int workers);

  struct Emitted {
    std::string event;
    shell::Json payload;
  };
  std::vector<Emitted> emitted() const;
  std::vector<int> exit_requests() const;
  int spawned() const;  // tasks started so far

  bool has_window = true;
  bool emit_fails = false;  // emit() records nothing and answers false
  FakeWindow main_window;
  FakeDialogs dialogs_;
  FakeClipboard clipboard_;
  std::filesystem::path config_dir_, data_dir_;
  std::thread::id main_thread = std::this_thread::get_id();

 private:
  mutable std::mutex mu_;
  std::condition_variable idle_;
  int running_ = 0;
  int spawned_ = 0;
  void start(std::function<void()> task);
  void work();
  std::vector<std::thread> threads_;
  int pool_size_ = 0;
  bool stopping_ = false;
  std::deque<std::function<void()>> queue_;
  std::condition_variable queued_;
  std::vector<Emitted> emitted_;
  std::function<void()> message_closed_;
  std::vector<int> exits_;
};

// A builder that records what start-up installs and runs the menu builder
// during build(), like the real shell.
class FakeBuilder : public shell::Builder {
 public:
  void register_file_dialogs() override { steps.push_back("file-dialogs"); }
  void register_clipboard() override { steps.push_back("clipboard"); }
  void set_command_handler(shell::CommandHandler h) override { steps.push_back("command-handler"); command = h; }
  void add_window_event_handler(shell::WindowEventHandler h) override { steps.push_back("window-events"); }
  void set_menu_builder(shell::MenuBuilder b) override { steps.push_back("menu-builder"); menu = b; }
  void add_menu_event_handler(shell::MenuEventHandler h) override { steps.push_back("menu-events"); }
  std::unique_ptr<shell::Application> build(const config::AppContext& context) override;

  std::vector<std::string> steps;
  shell::CommandHandler command;
  shell::MenuBuilder menu;
  // Called from the fake application's run(); the test decides what happens.
  std::function<void()> on_run;
  // The app of this home already runs: build hands over and answers null.
  bool handed_over = false;
};

}  // namespace fake
