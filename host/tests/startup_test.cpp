/*
 * Runs host::app_main in death tests with a fake shell builder, so each run is judged by its exit
 * status and stderr. hooks bundles three factories: one makes the builder, one builds the context
 * and one builds the menu. Each test replaces one of them to steer startup. The tests check the
 * order of setup steps before the event loop, the quiet exit when another instance already runs,
 * exit code 101 with a message on fatal errors, and the thread that builds the context.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "main/app_main.h"
#include "main/menu.h"
#include "support/fake_shell.h"

namespace {

config::AppContext test_context() { return config::build_app_context({}, "'sha256-x'"); }

// on_run is captured by value, so the factory stays callable after hooks returns; it becomes what
// the fake's event loop runs.
host::StartupHooks hooks(std::function<void()> on_run = {}) {
  return host::StartupHooks{
      [on_run] {
        auto b = std::make_unique<fake::FakeBuilder>();
        b->on_run = on_run;
        return std::unique_ptr<shell::Builder>(std::move(b));
      },
      &test_context,
      &host::build_menu,
  };
}

TEST(StartupDeathTest, RunsTheStepsInOrderAndHandsOverToTheLoop) {
  // The fake builder records each step; its event loop prints them and ends.
  auto h = hooks();
  h.make_builder = [] {
    auto b = std::make_unique<fake::FakeBuilder>();
    // The raw pointer is taken before ownership moves into the returned unique_ptr, so on_run can
    // read the steps the builder records while it lives.
    auto* raw = b.get();
    b->on_run = [raw] {
      std::string all;
      for (const auto& s : raw->steps) all += s + ",";
      std::fprintf(stderr, "steps=%s\n", all.c_str());
    };
    return std::unique_ptr<shell::Builder>(std::move(b));
  };
  // Expects window-events twice, then menu setup, with build as the last step before the loop
  // runs.
  EXPECT_EXIT(host::app_main(h), testing::ExitedWithCode(0),
              "steps=file-dialogs,clipboard,command-handler,window-events,window-events,menu-builder,menu-events,build,");
}

TEST(StartupDeathTest, ASecondLaunchWhoseAppAlreadyRunsEndsWithStatusZeroWithoutALoop) {
  auto h = hooks();
  h.make_builder = [] {
    auto b = std::make_unique<fake::FakeBuilder>();
    // handed_over marks the launch as passed to an instance already running; the expected empty
    // stderr shows the loop never ran.
    b->handed_over = true;
    b->on_run = [] { std::fprintf(stderr, "the loop ran\n"); };
    return std::unique_ptr<shell::Builder>(std::move(b));
  };
  EXPECT_EXIT(host::app_main(h), testing::ExitedWithCode(0), "^$");
}

TEST(StartupDeathTest, FatalPathsReportAndExitWith101) {
  auto failing_menu = hooks();
  // A throw from menu building must print the quorlin prefix plus the exception text and nothing
  // else.
  failing_menu.build_menu = [](shell::App&) -> shell::Menu { throw std::runtime_error("menu item could not be created"); };
  EXPECT_EXIT(host::app_main(failing_menu), testing::ExitedWithCode(101),
              "^quorlin failed to start: menu item could not be created\n$");

  auto failing_context = hooks();
  // A context failure gets its own wording, naming context creation ahead of the exception text.
  failing_context.build_context = []() -> config::AppContext { throw std::runtime_error("broken table"); };
  EXPECT_EXIT(host::app_main(failing_context), testing::ExitedWithCode(101),
              "generated application context failed during creation: broken table");

  auto failing_entropy = hooks();
  failing_entropy.make_builder = []() -> std::unique_ptr<shell::Builder> {
    throw shell::EntropyError("the system's entropy source failed: Function not implemented");
  };
  EXPECT_EXIT(host::app_main(failing_entropy), testing::ExitedWithCode(101), "entropy source failed");
}

TEST(StartupDeathTest, ContextIsBuiltOnItsOwnThreadWithAnEightMebibyteStack) {
  auto h = hooks([] {});
  h.build_context = [] {
    // A frame this large would overflow a smaller default stack.
    volatile char big[7 * 1024 * 1024];
    big[0] = 1;
    big[sizeof(big) - 1] = big[0];
    pthread_attr_t attr;
    size_t stack = 0;
    // pthread_getattr_np and pthread_getname_np are GNU extensions, so this test needs a
    // glibc-style pthread library.
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    std::fprintf(stderr, "stack=%zu name=%s\n", stack, name);
    return test_context();
  };
  // 8388608 is 8 × 1024 × 1024 bytes, and the thread must carry the name gen-context.
  EXPECT_EXIT(host::app_main(h), testing::ExitedWithCode(0), "stack=8388608 name=gen-context");
}

}  // namespace
