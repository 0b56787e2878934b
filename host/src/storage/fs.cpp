/*
 * Wraps the POSIX calls the store makes. Each sys_ wrapper answers EINVAL for a path holding a NUL
 * byte. Failures become Failure exceptions whose text is the system's message plus the errno
 * number. read_text reads a whole regular file in 64 KiB chunks and accepts it only as valid
 * UTF-8. entry_names and create_dir_all throw on failure, while probe_listing answers the errno
 * instead.
 */
#include "storage/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace storage {

void fail(const std::string& message) { throw Failure(message); }
std::string os_text(int error_number) {
  char buffer[256];
  // The text comes from the returned pointer, which can point somewhere other than buffer.
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}
void fail_os(int error_number) { fail(os_text(error_number)); }

std::string path_text(const fs::path& path) { return utf8_lossy(path.native()); }

namespace {

bool has_nul(const fs::path& path) { return path.native().find('\0') != std::string::npos; }

}  // namespace

int sys_stat(const fs::path& path, struct stat& out) {
  // The comma expression sets errno and then answers -1, as the wrapped call would.
  if (has_nul(path)) return errno = EINVAL, -1;
  return ::stat(path.c_str(), &out);
}
int sys_lstat(const fs::path& path, struct stat& out) {
  if (has_nul(path)) return errno = EINVAL, -1;
  return ::lstat(path.c_str(), &out);
}
int sys_open(const fs::path& path, int flags, mode_t mode) {
  if (has_nul(path)) return errno = EINVAL, -1;
  int fd;
  // Every open gets O_CLOEXEC and is retried when a signal interrupts it.
  do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}
int sys_mkdir(const fs::path& path) {
  if (has_nul(path)) return errno = EINVAL, -1;
  return ::mkdir(path.c_str(), 0777);
}
int sys_rename(const fs::path& from, const fs::path& to) {
  if (has_nul(from) || has_nul(to)) return errno = EINVAL, -1;
  return ::rename(from.c_str(), to.c_str());
}
int sys_unlink(const fs::path& path) {
  if (has_nul(path)) return errno = EINVAL, -1;
  return ::unlink(path.c_str());
}
int sys_rmdir(const fs::path& path) {
  if (has_nul(path)) return errno = EINVAL, -1;
  return ::rmdir(path.c_str());
}

bool has_metadata(const fs::path& path) {
  struct stat st;
  return sys_stat(path, st) == 0;
}

bool is_regular_entry(const fs::path& path) {
  struct stat st;
  return sys_lstat(path, st) == 0 && S_ISREG(st.st_mode);
}

TextRead read_text(const fs::path& path, Links links) {
  TextRead result;
  // O_NONBLOCK keeps a FIFO from waiting for a writer. With O_NOFOLLOW, a link at the path makes
  // the open fail, and the outcome is Failed.
  const int fd = sys_open(path, O_RDONLY | O_NONBLOCK | (links == Links::refuse ? O_NOFOLLOW : 0));
  if (fd < 0) {
    result.outcome = errno == ENOENT ? TextRead::Outcome::NotFound : TextRead::Outcome::Failed;
    result.failure = os_text(errno);
    return result;
  }
  struct stat st;
  // From here on the outcome keeps its default of Failed, so callers tell the cases apart only by
  // the failure text.
  if (::fstat(fd, &st) != 0) {
    result.failure = os_text(errno);
    ::close(fd);
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    // A folder answers as reading it would; anything else is refused.
    result.failure = S_ISDIR(st.st_mode) ? os_text(EISDIR) : std::string(kNotRegular);
    ::close(fd);
    return result;
  }
  // The size is only a hint, since the loop reads until end of file whatever the file holds by
  // then.
  if (st.st_size > 0) result.text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.failure = os_text(errno);
      ::close(fd);
      // Partial text is dropped, so text is filled only when the outcome is Ok.
      result.text.clear();
      return result;
    }
    if (n == 0) break;
    result.text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!is_valid_utf8(result.text)) {
    result.text.clear();
    result.failure = std::string(kNotUtf8);
    return result;
  }
  result.outcome = TextRead::Outcome::Ok;
  return result;
}

std::vector<std::string> entry_names(const fs::path& folder) {
  if (has_nul(folder)) fail_os(EINVAL);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
  if (!dir) fail_os(errno);
  std::vector<std::string> names;
  for (;;) {
    // readdir answers null both at the end and on error, so errno is cleared first and a nonzero
    // value after the call marks the error.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) {
      if (errno != 0) fail_os(errno);
      return names;
    }
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
}

void create_dir_all(const fs::path& path) {
  if (sys_mkdir(path) == 0) return;
  int error_number = errno;
  struct stat st;
  if (error_number == EEXIST && sys_stat(path, st) == 0 && S_ISDIR(st.st_mode)) return;
  // ENOENT means a parent is missing. For "/a/b/c" with "/a" missing, the parents "/a" and then
  // "/a/b" are made, and c is tried once more. The recursion stops at the root, where the path has
  // no relative part.
  if (error_number == ENOENT && path.has_relative_path() && path.parent_path() != path) {
    create_dir_all(path.parent_path());
    if (sys_mkdir(path) == 0) return;
    error_number = errno;
    // An EEXIST on the retry is success when a directory stands there by now, for example one made
    // meanwhile by another creator.
    if (error_number == EEXIST && sys_stat(path, st) == 0 && S_ISDIR(st.st_mode)) return;
  }
  fail_os(error_number);
}

int probe_listing(const fs::path& path) {
  if (has_nul(path)) return EINVAL;
  // The folder is only opened and closed again, nothing is listed, and 0 means success.
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return errno;
  ::closedir(dir);
  return 0;
}

}  // namespace storage
