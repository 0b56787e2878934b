#include "storage/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "main/dialog_commands.h"

namespace storage {

void fail(const std::string& message) { throw Failure(message); }
std::string os_text(int error_number) { return host::os_error_text(error_number); }
void fail_os(int error_number) { fail(os_text(error_number)); }

std::string path_text(const fs::path& path) { return host::utf8_lossy(path.native()); }

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code point starting at `at` of valid UTF-8, and its length.
char32_t decode_at(std::string_view s, std::size_t at, std::size_t& length) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(at);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  char32_t c = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length && at + k < s.size(); ++k) c = (c << 6) | (b(at + k) & 0x3F);
  return c;
}

std::size_t start_of_last(std::string_view s) {
  std::size_t at = s.size() - 1;
  while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
  return at;
}

bool has_nul(const fs::path& path) { return path.native().find('\0') != std::string::npos; }

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  std::size_t length = 0;
  while (!text.empty() && is_white_space(decode_at(text, 0, length))) text.remove_prefix(length);
  while (!text.empty()) {
    const std::size_t at = start_of_last(text);
    if (!is_white_space(decode_at(text, at, length))) break;
    text = text.substr(0, at);
  }
  return text;
}

bool begins_or_ends_with_white_space(std::string_view text) { return trim_white_space(text).size() != text.size(); }

int sys_stat(const fs::path& path, struct stat& out) {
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

TextRead read_text(const fs::path& path) {
  TextRead result;
  // Non-blocking, so a pipe under a store name reads as empty instead of
  // waiting for a writer forever (with the store's lock held).
  const int fd = sys_open(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    result.outcome = errno == ENOENT ? TextRead::Outcome::NotFound : TextRead::Outcome::Failed;
    result.failure = os_text(errno);
    return result;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    result.text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) break;
      result.failure = os_text(errno);
      ::close(fd);
      result.text.clear();
      return result;
    }
    if (n == 0) break;
    result.text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!host::is_valid_utf8(result.text)) {
    result.text.clear();
    result.failure = std::string(kNotUtf8);
    return result;
  }
  result.outcome = TextRead::Outcome::Ok;
  return result;
}

void create_dir_all(const fs::path& path) {
  if (sys_mkdir(path) == 0) return;
  int error_number = errno;
  struct stat st;
  if (error_number == EEXIST && sys_stat(path, st) == 0 && S_ISDIR(st.st_mode)) return;
  if (error_number == ENOENT && path.has_relative_path() && path.parent_path() != path) {
    create_dir_all(path.parent_path());
    if (sys_mkdir(path) == 0) return;
    error_number = errno;
    if (error_number == EEXIST && sys_stat(path, st) == 0 && S_ISDIR(st.st_mode)) return;
  }
  fail_os(error_number);
}

int probe_listing(const fs::path& path) {
  if (has_nul(path)) return EINVAL;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return errno;
  ::closedir(dir);
  return 0;
}

}  // namespace storage
