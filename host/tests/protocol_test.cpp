// The close and exit protocol against a fake shell: every close request is
// refused and announced; exit requests are refused until quorlin_close has
// set the flag, except a restart, which is announced but not refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "main/commands.h"
#include "main/protocol.h"
#include "support/fake_shell.h"

namespace {

using shell::RunEvent;
using shell::WindowEvent;

// exit_allowed and page_life are process-wide host state, not part of the fake app. Each test
// resets them first, since a flag left set by one test would let the next test's exits through.
class Protocol : public testing::Test {
 protected:
  void SetUp() override {
    host::exit_allowed = false;
    host::page_life = {};
  }

  // What the shell does with a window close request: true when refused.
  bool close_request() {
    // The event is passed by reference; the handler answers by setting prevent_close on it.
    WindowEvent e{WindowEvent::Kind::CloseRequested, false};
    host::on_close_requested(app_, app_.main_window, e);
    return e.prevent_close;
  }
  // What the shell does with an exit request: true when refused.
  bool exit_request(std::optional<int> code) {
    // A missing code stands for an exit request with no status.
    RunEvent e{RunEvent::Kind::ExitRequested, code, false};
    host::on_exit_requested(app_, e);
    return e.prevent_exit;
  }
  // Counts every event the app emitted since it was made, failing on any that is not the close
  // event with a null payload, so the counts below are running totals.
  int close_events() {
    int n = 0;
    for (const auto& e : app_.emitted()) {
      EXPECT_EQ(e.event, "quorlin-close");
      EXPECT_TRUE(e.payload.is_null());
      ++n;
    }
    return n;
  }
  void call_quorlin_close() {
    // Goes through command_router as a page call would; the router must take the name and answer
    // it synchronously with a JSON null.
    auto reply = std::make_shared<fake::RecordingReply>();
    shell::Call c{"quorlin_close", shell::Json::object(), reply};
    ASSERT_TRUE(host::command_router(app_, c));
    ASSERT_TRUE(reply->answered());
    EXPECT_EQ(reply->value(), "null");
  }

  // The page's start-up load; answers its JSON.
  shell::Json quorlin_load() {
    // A folder named by process id, so concurrent test processes do not share it. It is removed
    // after the call and before the reply is parsed, so nothing is left behind.
    const auto temp = std::filesystem::temp_directory_path() / ("quorlin-protocol-" + std::to_string(::getpid()));
    std::filesystem::create_directories(temp / "config");
    std::filesystem::create_directories(temp / "data");
    app_.config_dir_ = temp / "config";
    app_.data_dir_ = temp / "data";
    auto reply = std::make_shared<fake::RecordingReply>();
    shell::Call c{"quorlin_load", shell::Json::object(), reply};
    EXPECT_TRUE(host::command_router(app_, c));
    EXPECT_TRUE(reply->answered());
    std::filesystem::remove_all(temp);
    EXPECT_TRUE(reply->ok()) << reply->value();
    return shell::Json::parse(reply->value());
  }

  fake::FakeApp app_;
  // A fixed point one hour past the steady clock's epoch, so t0_ plus an interval is deterministic
  // and independent of when the test runs.
  const std::chrono::steady_clock::time_point t0_{std::chrono::hours(1)};
};

// With the flag clear, every request except a restart is refused, and every request is announced.
// With the flag set, only a window close is still refused, and only it is announced.
TEST_F(Protocol, StateTable) {
  enum Request { Close, ExitWithoutCode, Exit0, Exit3, Restart };
  const struct {
    bool flag;
    Request request;
    bool refused;
    bool announced;
  } rows[] = {
      {false, Close, true, true},
      {false, ExitWithoutCode, true, true},
      {false, Exit0, true, true},
      {false, Exit3, true, true},
      {false, Restart, false, true},
      {true, Close, true, true},
      {true, ExitWithoutCode, false, false},
      {true, Exit0, false, false},
      {true, Exit3, false, false},
      {true, Restart, false, false},
  };
  for (const auto& row : rows) {
    // A fresh app per row, so emitted() holds only this row's announcement.
    fake::FakeApp fresh;
    host::exit_allowed = row.flag;
    bool refused = false;
    {
      WindowEvent we{WindowEvent::Kind::CloseRequested, false};
      RunEvent re{RunEvent::Kind::ExitRequested, std::nullopt, false};
      switch (row.request) {
        case Close: host::on_close_requested(fresh, fresh.main_window, we); break;
        case ExitWithoutCode: host::on_exit_requested(fresh, re); break;
        case Exit0: re.code = 0; host::on_exit_requested(fresh, re); break;
        case Exit3: re.code = 3; host::on_exit_requested(fresh, re); break;
        case Restart: re.code = shell::kRestartCode; host::on_exit_requested(fresh, re); break;
      }
      // A close is answered on the window event and every exit on the run event, so the refusal is
      // read from whichever one this row raised.
      refused = row.request == Close ? we.prevent_close : re.prevent_exit;
    }
    const auto emitted = fresh.emitted();
    // The request prints as its enum number; for example, a restart with the flag set reads "flag
    // 1, request 4".
    const std::string label = "flag " + std::to_string(row.flag) + ", request " + std::to_string(row.request);
    EXPECT_EQ(refused, row.refused) << label;
    ASSERT_EQ(emitted.size(), row.announced ? 1u : 0u) << label;
    if (row.announced) {
      EXPECT_EQ(emitted[0].event, "quorlin-close") << label;
      EXPECT_TRUE(emitted[0].payload.is_null()) << label;
    }
    EXPECT_EQ(host::exit_allowed.load(), row.flag) << label << ": only quorlin_close changes the flag";
    // No handler asks for an exit by itself; only the close command does.
    EXPECT_TRUE(fresh.exit_requests().empty()) << label;
  }
}

TEST_F(Protocol, OtherEventsAreLeftAlone) {
  // Events of another kind pass through untouched and announce nothing, whatever the flag.
  WindowEvent we{WindowEvent::Kind::Other, false};
  host::on_close_requested(app_, app_.main_window, we);
  RunEvent re{RunEvent::Kind::Other, 5, false};
  host::on_exit_requested(app_, re);
  EXPECT_FALSE(we.prevent_close);
  EXPECT_FALSE(re.prevent_exit);
  EXPECT_EQ(close_events(), 0);
}

TEST_F(Protocol, ACompleteCloseAfterAnExitRequestWithCodeThree) {
  // Refused and announced while the page has not agreed.
  EXPECT_TRUE(exit_request(3));
  EXPECT_TRUE(close_request());
  EXPECT_TRUE(close_request());  // two quick clicks: two announcements
  // One exit request and two close requests, three announcements in all.
  EXPECT_EQ(close_events(), 3);

  // A restart is announced but not refused.
  EXPECT_FALSE(exit_request(shell::kRestartCode));
  // The restart went through but still announced itself, making four.
  EXPECT_EQ(close_events(), 4);

  // The page settled its work: the flag is set before the exit is requested.
  call_quorlin_close();
  EXPECT_TRUE(host::exit_allowed.load());
  // The close command sets the flag, then requests exit with status 0. Because of that order, the
  // request the shell raises next finds the flag already set.
  ASSERT_EQ(app_.exit_requests(), std::vector<int>{0});

  // The shell then raises that request; it passes without an event.
  EXPECT_FALSE(exit_request(app_.exit_requests()[0]));
  EXPECT_EQ(close_events(), 4);

  // A close request before the process has ended is still refused and announced.
  EXPECT_TRUE(close_request());
  EXPECT_EQ(close_events(), 5);
}

TEST_F(Protocol, AFailedAnnouncementStillRefuses) {
  // Refusals do not depend on the announcement reaching the page, and a failed emit does not set
  // the flag.
  app_.emit_fails = true;
  EXPECT_TRUE(close_request());
  EXPECT_TRUE(exit_request(std::nullopt));
  EXPECT_FALSE(exit_request(shell::kRestartCode));
  EXPECT_FALSE(host::exit_allowed.load());
}

TEST_F(Protocol, WhileThePageIsGoneACloseOrExitGoesOnAtOnce) {
  // A first termination reloads the view once and shows no message.
  host::page_terminated(app_, app_.main_window, t0_);
  EXPECT_EQ(app_.main_window.reloads, 1);
  EXPECT_TRUE(app_.messages.empty());

  // Nothing can answer "quorlin-close": not refused, not announced.
  EXPECT_FALSE(close_request());
  RunEvent quit{RunEvent::Kind::ExitRequested, std::nullopt, false};
  host::on_exit_requested(app_, quit);
  EXPECT_FALSE(quit.prevent_exit);
  RunEvent three{RunEvent::Kind::ExitRequested, 3, false};
  host::on_exit_requested(app_, three);
  EXPECT_FALSE(three.prevent_exit);
  // A non-zero code other than the restart code is replaced by 0, while the restart code is kept.
  EXPECT_EQ(three.code, 0) << "nothing was left to settle: the exit status is 0";
  RunEvent restart{RunEvent::Kind::ExitRequested, shell::kRestartCode, false};
  host::on_exit_requested(app_, restart);
  EXPECT_EQ(restart.code, shell::kRestartCode);
  EXPECT_EQ(close_events(), 0);

  // The reloaded page starts: its first load is told, and it answers closes again.
  EXPECT_EQ(quorlin_load().value("view_restarted", false), true);
  EXPECT_FALSE(quorlin_load().contains("view_restarted")) << "told once";
  // The load made the page live again, so closes are refused and announced again, and the flag is
  // still clear.
  EXPECT_TRUE(close_request());
  EXPECT_TRUE(exit_request(std::nullopt));
  EXPECT_EQ(close_events(), 2);
  EXPECT_FALSE(host::exit_allowed.load());
}

TEST_F(Protocol, ALoadWithoutATerminationIsNotToldOfARestart) {
  EXPECT_FALSE(quorlin_load().contains("view_restarted"));
}

// A second termination less than 60 s after the first, or one with no page start in between, shows
// the message instead of reloading. At 59 s the message shows; at 60 s the view reloads a second
// time.
TEST_F(Protocol, ASecondTerminationSoonAfterTheFirstEndsInTheMessageAndTheExit) {
  const struct {
    std::chrono::seconds after;
    bool page_started_between;
    bool message;
  } rows[] = {
      {std::chrono::seconds(0), false, true},  // the reloaded page never came up
      {std::chrono::seconds(30), true, true},
      {std::chrono::seconds(59), true, true},
      {std::chrono::seconds(60), true, false},
      {std::chrono::seconds(600), true, false},
  };
  for (const auto& row : rows) {
    const std::string label = "second end after " + std::to_string(row.after.count()) + " s";
    fake::FakeApp fresh;
    host::page_life = {};
    host::exit_allowed = false;
    host::page_terminated(fresh, fresh.main_window, t0_);
    // page_started marks the reloaded page as up; the 0 s row skips it to stand for a page that
    // never came up.
    if (row.page_started_between) host::page_started();
    host::page_terminated(fresh, fresh.main_window, t0_ + row.after);
    if (!row.message) {
      EXPECT_EQ(fresh.main_window.reloads, 2) << label;
      EXPECT_TRUE(fresh.messages.empty()) << label;
      continue;
    }
    EXPECT_EQ(fresh.main_window.reloads, 1) << label << ": no second reload";
    EXPECT_EQ(fresh.messages, std::vector<std::string>{host::kViewStoppedAgainText}) << label;
    EXPECT_TRUE(fresh.exit_requests().empty()) << label << ": the exit waits for the message to close";
    // While it shows, closing the window or quitting ends the application as its button does.
    WindowEvent close{WindowEvent::Kind::CloseRequested, false};
    host::on_close_requested(fresh, fresh.main_window, close);
    EXPECT_FALSE(close.prevent_close) << label;
    RunEvent quit{RunEvent::Kind::ExitRequested, std::nullopt, false};
    host::on_exit_requested(fresh, quit);
    EXPECT_FALSE(quit.prevent_exit) << label;
    EXPECT_EQ(quit.code, 0) << label;
    // Closing the message is what requests the exit, with status 0.
    fresh.close_message();
    ASSERT_EQ(fresh.exit_requests(), std::vector<int>{0}) << label;
    RunEvent e{RunEvent::Kind::ExitRequested, 0, false};
    host::on_exit_requested(fresh, e);
    EXPECT_FALSE(e.prevent_exit) << label << ": the exit the message asked for goes on";
    // No close event was emitted at any point, since nothing could answer it.
    EXPECT_TRUE(fresh.emitted().empty()) << label;
  }
}

TEST_F(Protocol, OnlyTheTerminationEventReloads) {
  WindowEvent close{WindowEvent::Kind::CloseRequested, false};
  // on_page_terminated acts only on the PageTerminated kind. A close request passed to it neither
  // reloads nor changes page_life.
  host::on_page_terminated(app_, app_.main_window, close);
  EXPECT_EQ(app_.main_window.reloads, 0);
  WindowEvent ended{WindowEvent::Kind::PageTerminated, false, "crashed"};
  // The termination event carries a reason text; it reloads once and marks the page as not live.
  host::on_page_terminated(app_, app_.main_window, ended);
  EXPECT_EQ(app_.main_window.reloads, 1);
  EXPECT_FALSE(host::page_life.live);
}

}  // namespace
