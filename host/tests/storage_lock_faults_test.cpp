// An internal fault (here: an allocation that fails) inside a locked
// command. While the command only reads, the fault is its answer and the
// lock stays usable; in the middle of a step that changes files it marks the
// lock failed. This executable replaces operator new to make the n-th
// large allocation of the calling thread fail, as a memory limit would: the
// buffers of files and answers. (Small allocations are left alone: the JSON
// library allocates while destroying values, where no failure can be
// survived by anyone.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "main/library_commands.h"
#include "support/storage_fixture.h"

namespace {

constexpr std::size_t kLarge = 1024;
thread_local long g_fail_in = 0;  // > 0: the large allocation that many from now fails
thread_local bool g_fired = false;

}  // namespace

void* operator new(std::size_t size) {
  if (size >= kLarge && g_fail_in > 0 && --g_fail_in == 0) {
    g_fired = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Paired with the operator new above, which takes its memory from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace storetest;

// The answer of a command with its n-th allocation failing, and whether the
// failure was reached before the command finished.
struct Outcome {
  std::string answer;
  bool fired;
};
template <class Command>
Outcome with_allocation_failure(long n, Command&& command) {
  g_fired = false;
  g_fail_in = n;
  std::string answer;
  try {
    answer = command();
  } catch (const std::exception& e) {
    g_fail_in = 0;
    answer = "!" + std::string(e.what());
  }
  g_fail_in = 0;
  return {answer, g_fired};
}

bool lock_usable() {
  try {
    return host::with_storage_lock([] { return std::string("usable"); }) == "usable";
  } catch (const std::exception&) {
    return false;
  }
}

class StorageLockFaults : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    const fs::path articles = default_library() / "articles";
    fs::create_directories(articles);
    write_file(articles / "migration-v1.done", "migrated");
    const std::string long_body(3000, 'w');
    write_file(articles / "a1.json", article("a1", long_body).dump());
    write_file(articles / "r1.json", "{broken");
    write_file(articles / "r1.backup.1.json", article("r1", long_body).dump());
    write_file(articles / "u1.json", "{broken");
    write_file(default_library() / "prefs.json", R"({"theme":"dark"})");
  }
};

// Every allocation of the reading commands in turn fails once.
TEST_F(StorageLockFaults, AFaultWhileOnlyReadingLeavesTheLockUsable) {
  const auto before = snapshot(root());
  const struct {
    const char* label;
    std::function<std::string()> command;
  } rows[] = {
      {"retry", [&] { return host::cmd_library_retry(app()); }},
      {"library load", [&] { return host::cmd_library_load(app()); }},
  };
  for (const auto& row : rows) {
    const std::string expected = row.command();
    long faults = 0;
    for (long n = 1;; ++n) {
      const Outcome outcome = with_allocation_failure(n, row.command);
      if (!outcome.fired) {
        EXPECT_EQ(outcome.answer, expected) << row.label;
        break;
      }
      ++faults;
      if (outcome.answer != expected) {
        EXPECT_EQ(outcome.answer, "!std::bad_alloc") << row.label << ", allocation " << n;
      }
      ASSERT_TRUE(lock_usable()) << row.label << ": allocation " << n << " poisoned the lock";
    }
    EXPECT_GE(faults, 4) << row.label;
  }
  EXPECT_EQ(snapshot(root()), before) << "reading commands wrote nothing";
  EXPECT_EQ(answer_of([&] { return host::cmd_library_save(app(), article("a1", "saved"), nullptr); }),
            R"({"preferencesSaved":true,"preferencesError":null})");
}

// Last in this file: the failed mark lasts until the process ends.
TEST_F(StorageLockFaults, AFaultInTheMiddleOfASaveMarksTheLockFailed) {
  const auto save = [&] { return host::cmd_library_save(app(), article("a1", std::string(3000, 'n')), nullptr); };
  for (long n = 1;; ++n) {
    const Outcome outcome = with_allocation_failure(n, save);
    ASSERT_TRUE(outcome.fired) << "the save finished without the lock ever being marked failed";
    EXPECT_EQ(outcome.answer, "!std::bad_alloc") << "allocation " << n;
    if (!lock_usable()) break;
  }
  EXPECT_EQ(answer_of([&] { return host::cmd_library_retry(app()); }), "!poisoned lock: another task failed inside");
}

}  // namespace
