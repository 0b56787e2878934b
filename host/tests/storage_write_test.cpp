// Whole-file replacement through a "tmp" sibling, and the durable writer's
// handling of short, interrupted and refused system writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <vector>

#include "storage/safe_write.h"
#include "support/storage_fixture.h"

namespace {

using namespace storetest;
using WriteFn = void (*)(const fs::path&, std::string_view);

// Only storage::Failure is caught, so any other exception fails the test instead of becoming a
// message; success answers an empty string.
std::string failure_of(WriteFn write, const fs::path& target, std::string_view bytes) {
  try {
    write(target, bytes);
    return "";
  } catch (const storage::Failure& e) {
    return e.what();
  }
}

// Every writer test below loops over this table, so a writer added here gets the same checks.
const struct {
  const char* name;
  WriteFn write;
} kWriters[] = {{"replace_file", &storage::replace_file}};

class StorageSafeWrite : public StoreTest {};

// temp_sibling swaps only the last extension for .tmp, whatever that extension is, so
// a1.backup.2.json becomes a1.backup.2.tmp. A name with no extension, or one starting with a dot,
// gets .tmp appended.
TEST_F(StorageSafeWrite, SiblingNames) {
  const struct {
    const char* target;
    const char* sibling;
  } rows[] = {
      {"/l/prefs.json", "/l/prefs.tmp"},
      {"/c/quorlin-folder.txt", "/c/quorlin-folder.tmp"},
      {"/l/articles/article-1.json", "/l/articles/article-1.tmp"},
      {"/l/articles/migration-v1.done", "/l/articles/migration-v1.tmp"},
      {"/l/articles/a1.backup.2.json", "/l/articles/a1.backup.2.tmp"},
      {"/l/noextension", "/l/noextension.tmp"},
      {"/l/.hidden", "/l/.hidden.tmp"},
  };
  for (const auto& row : rows) EXPECT_EQ(storage::temp_sibling(row.target), fs::path(row.sibling)) << row.target;
}

// Writing shorter content after longer content shows that the target is replaced rather than
// overwritten in place. Empty content gives a zero-length file, and no sibling is left behind.
TEST_F(StorageSafeWrite, CreatesReplacesAndLeavesNoSibling) {
  const fs::path folder = make_folder("lib");
  for (const auto& w : kWriters) {
    const fs::path target = folder / (std::string(w.name) + ".json");
    ASSERT_EQ(failure_of(w.write, target, "a long first content"), "") << w.name;
    EXPECT_EQ(read_file(target), "a long first content") << w.name;
    ASSERT_EQ(failure_of(w.write, target, "short"), "") << w.name;
    EXPECT_EQ(read_file(target), "short") << w.name << ": no trailing bytes of the old content";
    ASSERT_EQ(failure_of(w.write, target, ""), "") << w.name;
    EXPECT_EQ(fs::file_size(target), 0u) << w.name;
    EXPECT_FALSE(is_present(storage::temp_sibling(target))) << w.name;
  }
}

TEST_F(StorageSafeWrite, NewFilesGetTheUsualPermissions) {
  const fs::path folder = make_folder("lib");
  // With umask 022, a file readable and writable by everyone ends up at 0644, the mode expected
  // below.
  const mode_t old_mask = ::umask(022);
  for (const auto& w : kWriters) {
    const fs::path target = folder / (std::string(w.name) + ".json");
    ASSERT_EQ(failure_of(w.write, target, "x"), "");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << w.name;
  }
  ::umask(old_mask);
}

// The missing parent surfaces as error 2, and the write does not create it.
TEST_F(StorageSafeWrite, MissingFolderFailsAndCreatesNothing) {
  for (const auto& w : kWriters) {
    EXPECT_EQ(failure_of(w.write, root() / "missing" / "prefs.json", "x"), "No such file or directory (os error 2)")
        << w.name;
    EXPECT_FALSE(is_present(root() / "missing")) << w.name;
  }
}

// A non-empty directory at the target makes the final rename fail with error 21. Its content
// survives, and the sibling is removed after the failure.
TEST_F(StorageSafeWrite, FailedRenameKeepsTheTargetAndRemovesTheSibling) {
  const fs::path folder = make_folder("lib");
  for (const auto& w : kWriters) {
    const fs::path target = folder / (std::string(w.name) + ".json");
    fs::create_directory(target);
    write_file(target / "inside", "kept");
    EXPECT_EQ(failure_of(w.write, target, "new"), "Is a directory (os error 21)") << w.name;
    EXPECT_EQ(read_file(target / "inside"), "kept") << w.name;
    EXPECT_FALSE(is_present(storage::temp_sibling(target))) << w.name << ": a failed write leaves no partial file";
  }
}

// Whatever lies under the sibling's name is replaced by a fresh file: never
// written through (a link to a file outside), never waited on (a pipe),
// never the source of the new file's permissions.
TEST_F(StorageSafeWrite, WhateverLiesUnderTheSiblingNameIsReplacedNeverWrittenThrough) {
  // Each kind of entry is planted under the sibling name before a single write. The outside file
  // is reset to mode 0600 each time, so a write through the link would change its text, and a mode
  // copied from it would show up as 0600 on the target.
  const fs::path folder = make_folder("lib");
  const fs::path outside = make_folder("outside") / "secret.txt";
  const mode_t old_mask = ::umask(022);
  const struct {
    const char* label;
    std::function<void(const fs::path&)> plant;
  } rows[] = {
      {"a stale file", [](const fs::path& at) { write_file(at, "left over from an earlier failure, long"); }},
      {"a link to an outside file", [&](const fs::path& at) { fs::create_symlink(outside, at); }},
      {"a dangling link", [&](const fs::path& at) { fs::create_symlink(folder / "nowhere", at); }},
      {"a pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
  };
  for (const auto& row : rows) {
    for (const auto& w : kWriters) {
      write_file(outside, "the writer's secret");
      fs::permissions(outside, fs::perms::owner_read | fs::perms::owner_write);
      const fs::path target = folder / "prefs.json";
      const fs::path sibling = storage::temp_sibling(target);
      row.plant(sibling);
      // A pipe with no reader can block an open for writing, so the write runs under a time limit
      // and a hang shows up as an empty answer.
      const auto answer = within_seconds(20, [&] { return failure_of(w.write, target, "{}"); });
      ASSERT_EQ(answer, "") << row.label << ", " << w.name << " (nullopt: it hung)";
      EXPECT_EQ(read_file(target), "{}") << row.label << ", " << w.name;
      // symlink_status looks at the target itself, so a link moved into place would fail this
      // check.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << row.label << ", " << w.name;
      EXPECT_FALSE(is_present(sibling)) << row.label << ", " << w.name;
      struct stat st;
      ASSERT_EQ(::stat(target.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0644u) << row.label << ", " << w.name;
      EXPECT_EQ(read_file(outside), "the writer's secret") << row.label << ", " << w.name;
      ASSERT_EQ(::stat(outside.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u) << row.label << ", " << w.name;
    }
  }
  ::umask(old_mask);
}

// A scripted system write: each step answers a count or fails with an errno.
struct Script {
  std::vector<long> steps;  // >= 0: bytes accepted (capped by the request); < 0: -errno
  // Size asked for by each call, in call order; its length is the number of calls made.
  std::vector<std::size_t> requested;
  // Bytes accepted so far, concatenated in call order.
  std::string written;
};
// scripted_write is passed as a plain function pointer with no context, so this is its only way to
// reach the current row's script.
Script* g_script = nullptr;
ssize_t scripted_write(int, const void* data, std::size_t size) {
  Script& s = *g_script;
  s.requested.push_back(size);
  const std::size_t call = s.requested.size() - 1;
  // Once the scripted steps run out, every later call accepts the whole request.
  const long step = call < s.steps.size() ? s.steps[call] : static_cast<long>(size);
  if (step < 0) {
    errno = static_cast<int>(-step);
    return -1;
  }
  // A step larger than the request is capped, so at most size bytes are recorded.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(step), size);
  s.written.append(static_cast<const char*>(data), n);
  return static_cast<ssize_t>(n);
}

// Each row writes "0123456789" through write_all. In "short writes continue", the first call asks
// for 10 and gets 3, the next asks for 7 and gets 3, and the last asks for 4 and, with no steps
// left, gets all 4. EINTR repeats the same request. A zero count stops with its own message, and
// any other errno stops with its system text after the bytes already accepted.
TEST(StorageWriteAll, ShortInterruptedRefusedAndFailingWrites) {
  const struct {
    const char* label;
    std::vector<long> steps;
    std::size_t max_chunk;
    std::string failure;
    std::string written;
    std::vector<std::size_t> requested;
  } rows[] = {
      {"all at once", {}, 100, "", "0123456789", {10}},
      {"chunks capped", {}, 4, "", "0123456789", {4, 4, 2}},
      {"short writes continue", {3, 3}, 100, "", "0123456789", {10, 7, 4}},
      {"interrupted calls are retried", {-EINTR, -EINTR, 5}, 100, "", "0123456789", {10, 10, 10, 5}},
      {"zero bytes accepted", {4, 0}, 100, "failed to write whole buffer", "0123", {10, 6}},
      {"a real failure", {2, -ENOSPC}, 100, "No space left on device (os error 28)", "01", {10, 8}},
  };
  for (const auto& row : rows) {
    Script script{row.steps, {}, {}};
    g_script = &script;
    std::string failure;
    try {
      // The descriptor -1 is never used, because scripted_write ignores its descriptor.
      storage::detail::write_all(-1, "0123456789", &scripted_write, row.max_chunk);
    } catch (const storage::Failure& e) {
      failure = e.what();
    }
    EXPECT_EQ(failure, row.failure) << row.label;
    EXPECT_EQ(script.written, row.written) << row.label;
    EXPECT_EQ(script.requested, row.requested) << row.label;
  }
  EXPECT_EQ(storage::detail::kMaxWriteChunk, 2147483647u);
}

}  // namespace
