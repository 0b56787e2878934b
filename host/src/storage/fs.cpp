#include "storage/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace storage {

namespace {

// Length of the well-formed sequence at `at`, or, when it is ill-formed, the
// negated length of its maximal ill-formed prefix (at least one byte).
int sequence_at(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  int length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return -1;
  }
  for (int k = 1; k < length; ++k) {
    if (at + k >= s.size()) return -k;
    const unsigned char c = byte(at + k);
    const bool ok = k == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
    if (!ok) return -k;
  }
  return length;
}

}  // namespace

void fail(const std::string& message) { throw Failure(message); }
std::string os_text(int error_number) {
  char buffer[256];
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const int n = sequence_at(bytes, i);
    if (n < 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const int n = sequence_at(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      out.append("\xEF\xBF\xBD");
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

void fail_os(int error_number) { fail(os_text(error_number)); }

std::string path_text(const fs::path& path) { return utf8_lossy(path.native()); }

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

bool is_regular_entry(const fs::path& path) {
  struct stat st;
  return sys_lstat(path, st) == 0 && S_ISREG(st.st_mode);
}

TextRead read_text(const fs::path& path, Links links) {
  TextRead result;
  const int fd = sys_open(path, O_RDONLY | O_NONBLOCK | (links == Links::refuse ? O_NOFOLLOW : 0));
  if (fd < 0) {
    result.outcome = errno == ENOENT ? TextRead::Outcome::NotFound : TextRead::Outcome::Failed;
    result.failure = os_text(errno);
    return result;
  }
  struct stat st;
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
  if (st.st_size > 0) result.text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.failure = os_text(errno);
      ::close(fd);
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
