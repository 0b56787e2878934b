// The order of the system calls behind a durable write: the sibling's data
// is flushed before the rename, and the folder after it. This executable
// puts its own fsync and rename in front of the C library's to record them.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "storage/articles.h"
#include "storage/safe_write.h"
#include "support/storage_fixture.h"

namespace {

// record and calls_of take this mutex around the call list and the recording flag. The hooks below
// may run on whatever thread the writer uses.
std::mutex g_mutex;
std::vector<std::string> g_calls;
bool g_recording = false;
int g_interrupt_fsyncs = 0;  // the next n flushes fail with EINTR

// Turns a descriptor into the last component of the path it is open on, read from its
// /proc/self/fd link, so a recorded flush reads "fsync a1.tmp" or "fsync articles". readlink does
// not add a terminator, so only n bytes are used. When the link cannot be read, the name is "?".
std::string fd_path(int fd) {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  return n > 0 ? std::filesystem::path(std::string(target, static_cast<std::size_t>(n))).filename().string() : "?";
}

// Calls made outside calls_of, such as fixture setup, are dropped because g_recording is false
// then.
void record(std::string call) {
  std::lock_guard lock(g_mutex);
  if (g_recording) g_calls.push_back(std::move(call));
}

}  // namespace

// Found ahead of the C library's fsync at link time. The real one is looked up once with
// RTLD_NEXT. While interrupts are pending, it fails with EINTR without flushing anything, so a
// writer passes only if it calls fsync again.
extern "C" int fsync(int fd) {
  static auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
  if (g_recording && g_interrupt_fsyncs > 0) {
    --g_interrupt_fsyncs;
    record("fsync " + fd_path(fd) + " EINTR");
    errno = EINTR;
    return -1;
  }
  record("fsync " + fd_path(fd));
  return real(fd);
}

// Logs the final names of both paths, then forwards the call, leaving its result and errno as they
// are.
extern "C" int rename(const char* from, const char* to) {
  static auto real = reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
  record("rename " + std::filesystem::path(from).filename().string() + " " +
         std::filesystem::path(to).filename().string());
  return real(from, to);
}

namespace {

using namespace storetest;

class StorageDurability : public StoreTest {
 protected:
  // The overload for writers that take a target and content always writes the seven bytes
  // "content".
  std::vector<std::string> calls_of(void (*write)(const fs::path&, std::string_view), const fs::path& target,
                                    int interrupts = 0) {
    return calls_of([&] { write(target, "content"); }, interrupts);
  }
  // Recording is armed under the lock, but write() runs without it. record locks the same
  // non-recursive mutex, so holding the lock across write() would deadlock on the first hooked
  // call.
  std::vector<std::string> calls_of(const std::function<void()>& write, int interrupts = 0) {
    {
      std::lock_guard lock(g_mutex);
      g_calls.clear();
      g_recording = true;
      g_interrupt_fsyncs = interrupts;
    }
    write();
    std::lock_guard lock(g_mutex);
    g_recording = false;
    return g_calls;
  }
};

// An article save: its file replaced, then its folder flushed.
TEST_F(StorageDurability, ArticleSaveFlushesTheSiblingThenRenamesThenFlushesTheFolder) {
  const fs::path library = make_folder("library");
  fs::create_directory(library / "articles");
  // The exact sequence is checked. The data reaches the disk under the sibling's name before the
  // rename publishes it. The folder flush after the rename makes the new name itself durable.
  EXPECT_EQ(calls_of([&] { storage::save_article(library, article("a1")); }),
            (std::vector<std::string>{"fsync a1.tmp", "rename a1.tmp a1.json", "fsync articles"}));
  EXPECT_TRUE(is_present(library / "articles" / "a1.json"));
}

TEST_F(StorageDurability, ReplaceFlushesTheSiblingBeforeItsRename) {
  const fs::path folder = make_folder("library");
  // replace_file alone does not flush the folder. The sibling of prefs.json is prefs.tmp.
  EXPECT_EQ(calls_of(&storage::replace_file, folder / "prefs.json"),
            (std::vector<std::string>{"fsync prefs.tmp", "rename prefs.tmp prefs.json"}));
}

TEST_F(StorageDurability, InterruptedFlushesAreRetried) {
  const fs::path folder = make_folder("articles");
  // With 2 interrupts, the first two flushes of a1.tmp fail and the third succeeds. The counter is
  // then zero, so sync_folder's flush runs normally.
  EXPECT_EQ(calls_of(
                [&] {
                  storage::replace_file(folder / "a1.json", "content");
                  storage::sync_folder(folder);
                },
                2),
            (std::vector<std::string>{"fsync a1.tmp EINTR", "fsync a1.tmp EINTR", "fsync a1.tmp",
                                      "rename a1.tmp a1.json", "fsync articles"}));
  EXPECT_EQ(read_file(folder / "a1.json"), "content");
}

}  // namespace
