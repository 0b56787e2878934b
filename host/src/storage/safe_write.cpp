#include "storage/safe_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace storage {
namespace {

// Closes a descriptor once, on every path.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and answers the errno of a failed close, or 0. On Linux the
  // descriptor is gone even when close reports EINTR.
  int close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return errno;
    return 0;
  }

 private:
  int fd_;
};

ssize_t system_write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }

// The strongest flush of the file's data the platform offers.
void flush_file(int fd) {
#ifdef F_FULLFSYNC
  while (::fcntl(fd, F_FULLFSYNC) != 0)
#else
  while (::fsync(fd) != 0)
#endif
    if (errno != EINTR) fail_os(errno);
}

// A sibling created by this write, removed again unless it was renamed into
// place: a failed write leaves no partial file eating the last free space.
class Sibling {
 public:
  // Removes whatever stale entry has the name, then creates the file afresh:
  // exclusive and without following links, so nothing planted there is
  // written through.
  Sibling(const fs::path& path, mode_t mode) : path_(path), file_(create(path, mode)) {}
  Sibling(const Sibling&) = delete;
  Sibling& operator=(const Sibling&) = delete;
  ~Sibling() {
    if (!renamed_) sys_unlink(path_);
  }
  Descriptor& file() { return file_; }
  void rename_over(const fs::path& target) {
    if (sys_rename(path_, target) != 0) fail_os(errno);
    renamed_ = true;
  }

 private:
  static int create(const fs::path& path, mode_t mode) {
    // A folder of that name is never removed: it is reported as one.
    if (sys_unlink(path) != 0 && errno != ENOENT) fail_os(errno);
    const int fd = sys_open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (fd < 0) fail_os(errno);
    return fd;
  }

  fs::path path_;
  Descriptor file_;
  bool renamed_ = false;
};

}  // namespace

fs::path temp_sibling(const fs::path& target) {
  fs::path sibling = target;
  const std::string name = target.filename().native();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0)  // ".name" has no extension
    sibling += ".tmp";
  else
    sibling.replace_filename(name.substr(0, dot) + ".tmp");
  return sibling;
}

namespace detail {

void write_all(int fd, std::string_view bytes, WriteCall write_call, std::size_t max_chunk) {
  while (!bytes.empty()) {
    const ssize_t n = write_call(fd, bytes.data(), std::min(bytes.size(), max_chunk));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail_os(errno);
    }
    if (n == 0) fail("failed to write whole buffer");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace detail

void replace_file(const fs::path& target, std::string_view bytes) {
  Sibling sibling(temp_sibling(target), 0666);
  detail::write_all(sibling.file().get(), bytes, &system_write);
  flush_file(sibling.file().get());
  if (const int error_number = sibling.file().close()) fail_os(error_number);
  sibling.rename_over(target);
}

void sync_folder(const fs::path& folder) {
  const int fd = sys_open(folder.empty() ? fs::path(".") : folder, O_RDONLY | O_DIRECTORY);
  if (fd < 0) fail_os(errno);
  Descriptor dir(fd);
  while (::fsync(dir.get()) != 0)
    if (errno != EINTR) fail_os(errno);
}

void write_in_place(const fs::path& path, std::string_view bytes) {
  const int fd = sys_open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) fail_os(errno);
  Descriptor file(fd);
  detail::write_all(file.get(), bytes, &system_write);
  if (const int error_number = file.close()) fail_os(error_number);
}

void copy_through(const fs::path& source, const fs::path& via, const fs::path& destination) {
  const int fd = sys_open(source, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) fail_os(errno);
  Descriptor in(fd);
  struct stat st;
  if (::fstat(in.get(), &st) != 0) fail_os(errno);
  if (S_ISDIR(st.st_mode)) fail_os(EISDIR);
  if (!S_ISREG(st.st_mode)) fail(std::string(kNotRegular));
  const mode_t permissions = st.st_mode & 07777;
  {
    Sibling out(via, permissions);
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        fail_os(errno);
      }
      if (n == 0) break;
      detail::write_all(out.file().get(), std::string_view(buffer, static_cast<std::size_t>(n)), &system_write);
    }
    // The mask may have narrowed the bits at creation; the copy carries the source's.
    if (::fchmod(out.file().get(), permissions) != 0) fail_os(errno);
    if (const int error_number = out.file().close()) fail_os(error_number);
    out.rename_over(destination);
  }
}

}  // namespace storage
