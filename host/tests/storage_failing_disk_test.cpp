// Saves and loads on a disk that refuses writes: a nearly full file system,
// an article file made immutable, a library mounted read-only. Failed saves
// must not push the writer's older versions out of the backups, nor leave
// partial files behind; a read-only library still lists.
//
// Mounting needs root; without it the full disk is imitated by failing the
// large write of the new article (this executable puts its own write in
// front of the C library's), and the other cases are skipped.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "main/library_commands.h"
#include "storage/safe_write.h"
#include "support/storage_fixture.h"

namespace {

// When set, a write of more than this many bytes to an article's sibling
// fails as on a full disk.
std::atomic<std::size_t> g_fail_writes_over{0};
// When set, closing a file whose path ends with "/" and this name fails with
// EIO, as on a network or failing disk that reports late; the descriptor is
// released all the same, as Linux does.
std::atomic<const char*> g_fail_close_of{nullptr};

bool names_file(int fd, const char* name) {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  return n > 0 && std::string_view(target, static_cast<std::size_t>(n)).ends_with("/" + std::string(name));
}

bool is_article_sibling(int fd) { return names_file(fd, "a1.tmp"); }

}  // namespace

extern "C" int close(int fd) {
  static auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "close"));
  const char* name = g_fail_close_of.load();
  const bool fail = name != nullptr && names_file(fd, name);
  const int result = real(fd);
  if (!fail || result != 0) return result;
  errno = EIO;
  return -1;
}

extern "C" ssize_t write(int fd, const void* data, std::size_t size) {
  static auto real = reinterpret_cast<ssize_t (*)(int, const void*, std::size_t)>(::dlsym(RTLD_NEXT, "write"));
  const std::size_t limit = g_fail_writes_over.load();
  if (limit != 0 && size > limit && is_article_sibling(fd)) {
    errno = ENOSPC;
    return -1;
  }
  return real(fd, data, size);
}

namespace {

using namespace storetest;

// A file system mounted over a folder for the length of a test.
class Mounted {
 public:
  Mounted(const fs::path& at, const char* type, const char* source, unsigned long flags, const char* options)
      : at_(at), ok_(::mount(source, at.c_str(), type, flags, options) == 0) {}
  ~Mounted() {
    if (ok_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool ok() const { return ok_; }

 private:
  fs::path at_;
  bool ok_;
};

// The immutable flag on one file, cleared again however the test ends.
class Immutable {
 public:
  explicit Immutable(const fs::path& file) : file_(file) { ok_ = set(true); }
  ~Immutable() {
    if (ok_) set(false);
  }
  bool ok() const { return ok_; }

 private:
  bool set(bool on) {
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
  }
  fs::path file_;
  bool ok_;
};

class StorageFailingDisk : public StoreTest {
 protected:
  std::string save(const Json& doc) { return answer_of([&] { return host::cmd_library_save(app(), doc, nullptr); }); }
  static std::string stored(const Json& a) { return a.dump(2); }
};

// Fills a small file system up to a few pages: enough for the backup copies
// of a small article, not for a large new version.
void fill_leaving_a_little(const fs::path& folder) {
  const fs::path filler = folder / "filler";
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ASSERT_EQ(errno, ENOSPC);
  ASSERT_EQ(::ftruncate(fd, ::lseek(fd, 0, SEEK_END) - 16 * 4096), 0);
  ::close(fd);
}

TEST_F(StorageFailingDisk, FailedSavesKeepTheBackupHistoryAndLeaveNoPartialFile) {
  const Json v1 = article("a1", "first"), v2 = article("a1", "second"), v3 = article("a1", "third");
  const Json big = article("a1", std::string(400000, 'x'));
  const Json v5 = article("a1", "fifth");
  const fs::path library = make_folder("library");
  const fs::path articles = library / "articles";
  configure(library.string());
  std::unique_ptr<Immutable> immutable;

  const struct {
    const char* label;
    std::function<bool()> break_disk;  // false: not possible here
    std::function<void()> mend;
    std::string failure;
  } rows[] = {
      {"a nearly full disk",
       [&] {
         const bool mounted = ::mount("tmpfs", library.c_str(), "tmpfs", 0, "size=256k") == 0;
         if (!mounted) return false;
         for (const Json& v : {v1, v2, v3}) EXPECT_EQ(save(v), R"({"preferencesSaved":true,"preferencesError":null})");
         fill_leaving_a_little(library);
         return true;
       },
       [&] { fs::remove(library / "filler"); }, "No space left on device (os error 28)"},
      {"an imitated full disk",
       [&] {
         for (const Json& v : {v1, v2, v3}) EXPECT_EQ(save(v), R"({"preferencesSaved":true,"preferencesError":null})");
         g_fail_writes_over = 100000;
         return true;
       },
       [&] { g_fail_writes_over = 0; }, "No space left on device (os error 28)"},
      {"an immutable article file",
       [&] {
         for (const Json& v : {v1, v2, v3}) EXPECT_EQ(save(v), R"({"preferencesSaved":true,"preferencesError":null})");
         immutable = std::make_unique<Immutable>(articles / "a1.json");
         return immutable->ok();
       },
       [&] { immutable.reset(); }, "Operation not permitted (os error 1)"},
  };
  int ran = 0;
  for (const auto& row : rows) {
    fs::remove_all(articles);
    if (!row.break_disk()) continue;
    ++ran;
    for (int attempt = 0; attempt < 3; ++attempt)
      EXPECT_EQ(save(big), "!" + row.failure) << row.label << ", attempt " << attempt;
    // The article is untouched, and the history still holds every version:
    // the first failure rotated once, the retries did not rotate again.
    EXPECT_EQ(read_file(articles / "a1.json"), stored(v3)) << row.label;
    EXPECT_EQ(read_file(articles / "a1.backup.1.json"), stored(v3)) << row.label;
    EXPECT_EQ(read_file(articles / "a1.backup.2.json"), stored(v2)) << row.label;
    EXPECT_EQ(read_file(articles / "a1.backup.3.json"), stored(v1)) << row.label;
    EXPECT_FALSE(is_present(articles / "a1.tmp")) << row.label;

    // Once the disk takes writes again the next save keeps the same history.
    row.mend();
    EXPECT_EQ(save(v5), R"({"preferencesSaved":true,"preferencesError":null})") << row.label;
    EXPECT_EQ(read_file(articles / "a1.json"), stored(v5)) << row.label;
    EXPECT_EQ(read_file(articles / "a1.backup.1.json"), stored(v3)) << row.label;
    EXPECT_EQ(read_file(articles / "a1.backup.2.json"), stored(v2)) << row.label;
    EXPECT_EQ(read_file(articles / "a1.backup.3.json"), stored(v1)) << row.label;
    ::umount2(library.c_str(), MNT_DETACH);
  }
  EXPECT_GE(ran, 1);
}

// A close that fails may mean the data never reached the disk: every writer
// reports it with the system's text, and the store's writers leave the old
// file (here: none) in place and no sibling behind.
TEST_F(StorageFailingDisk, AFailedCloseFailsTheWrite) {
  const fs::path articles = default_library() / "articles";
  const fs::path exports = make_folder("exports");
  const std::string eio = "Input/output error (os error 5)";
  const struct {
    const char* label;
    const char* closing;
    std::function<std::string()> write;
    fs::path absent;
  } rows[] = {
      {"an article save", "a1.tmp", [&] { return save(article("a1")); }, articles / "a1.json"},
      {"a preferences save", "prefs.tmp",
       [&] { return answer_of([&] { return host::cmd_save_prefs(app(), Json::object()); }); },
       default_library() / "prefs.json"},
      {"an export written in place", "export.md",
       [&] {
         try {
           storage::write_in_place(exports / "export.md", "text");
           return std::string("written");
         } catch (const storage::Failure& e) {
           return "!" + std::string(e.what());
         }
       },
       {}},
  };
  for (const auto& row : rows) {
    g_fail_close_of = row.closing;
    const std::string answer = row.write();
    g_fail_close_of = nullptr;
    EXPECT_EQ(answer, "!" + eio) << row.label;
    if (!row.absent.empty()) {
      EXPECT_FALSE(is_present(row.absent)) << row.label;
      EXPECT_FALSE(is_present(storage::temp_sibling(row.absent))) << row.label;
    }
  }
  // The disk mended, the same saves go through.
  EXPECT_EQ(save(article("a1")), R"({"preferencesSaved":true,"preferencesError":null})");
  EXPECT_TRUE(is_present(articles / "a1.json"));
}

TEST_F(StorageFailingDisk, ResavingAnUnchangedArticleKeepsOlderVersions) {
  const Json v1 = article("a1", "first"), v2 = article("a1", "second");
  for (const Json& v : {v1, v2, v2, v2}) EXPECT_EQ(save(v), R"({"preferencesSaved":true,"preferencesError":null})");
  const fs::path articles = default_library() / "articles";
  EXPECT_EQ(read_file(articles / "a1.backup.1.json"), stored(v2));
  EXPECT_EQ(read_file(articles / "a1.backup.2.json"), stored(v1));
  EXPECT_FALSE(is_present(articles / "a1.backup.3.json"));
}

TEST_F(StorageFailingDisk, AReadOnlyLibraryStillLoads) {
  const fs::path library = make_folder("library");
  configure(library.string());
  fs::create_directories(library / "articles");
  write_file(library / "articles" / "a1.json", article("a1").dump());
  Mounted bind(library, nullptr, library.c_str(), MS_BIND, nullptr);
  if (!bind.ok()) GTEST_SKIP() << "cannot mount here: " << std::strerror(errno);
  Mounted read_only(library, nullptr, library.c_str(), MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
  ASSERT_TRUE(read_only.ok()) << std::strerror(errno);

  const std::string listing = R"({"articles":[)" + article("a1").dump() + R"(],"recovered":[]})";
  EXPECT_EQ(answer_of([&] { return host::cmd_library_load(app()); }), listing);
  EXPECT_FALSE(is_present(library / "articles" / "migration-v1.done"));
  EXPECT_EQ(save(article("a1", "new")), "!Read-only file system (os error 30)");
  EXPECT_FALSE(is_present(library / "articles" / "a1.tmp"));

  // Writable again: the migration that could not finish runs once more.
  ::umount2(library.c_str(), MNT_DETACH);
  EXPECT_EQ(answer_of([&] { return host::cmd_library_load(app()); }), listing);
  EXPECT_EQ(read_file(library / "articles" / "migration-v1.done"), "migrated");
}

}  // namespace
