#include "storage/library_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "storage/fs.h"

namespace storage {
namespace {

bool is_regular(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Fails unless what stands at the claim file's path (if anything) is a
// regular file of its own. A link (dangling or not), a folder, a FIFO or a
// device there would otherwise be locked, followed or passed over, and two
// apps could then both take the library for theirs.
void check_claim_file_kind(const fs::path& library) {
  const fs::path file = library / kClaimFile;
  struct stat st;
  if (::lstat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return;  // nothing there, or a file not ours to open
  fail(unusable_claim_text(library));
}

int open_claim_file(const fs::path& library) {
  const fs::path file = library / kClaimFile;
  // O_NOFOLLOW with O_CREAT creates no file through a link: it refuses it.
  int fd = sys_open(file, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  // A folder this process may not write still locks through a read-only open.
  if (fd < 0) fd = sys_open(file, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    check_claim_file_kind(library);
    return fd;
  }
  if (!is_regular(fd)) {
    ::close(fd);
    fail(unusable_claim_text(library));
  }
  return fd;
}

bool same_file(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

std::string open_elsewhere_text(const fs::path& library) {
  return "This library is open in another quorlin window: " + path_text(library) +
         ". Nothing is saved here while it is open there; close it there, then retry.";
}

std::string unusable_claim_text(const fs::path& library) {
  return "This library's claim file is not a regular file: " + path_text(library / kClaimFile) +
         ". Nothing is saved here while it stands, since another quorlin window on this library would go "
         "unnoticed; remove it, then retry.";
}

int LibraryClaim::default_lock(int fd, int operation) { return ::flock(fd, operation); }

void LibraryClaim::say_on_stderr(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

std::string LibraryClaim::unlocked_text(const fs::path& library, int error_number) {
  return "The library folder " + path_text(library) + " cannot be locked (" + os_text(error_number) +
         "): it is used without the check that no other quorlin window has it open.";
}

void LibraryClaim::claim(const fs::path& library) {
  const int fd = open_claim_file(library);
  if (fd < 0) return;
  // The folder held already, perhaps named another way (through a link):
  // a second lock of this process's own would refuse itself.
  if (fd_ >= 0 && same_file(fd, fd_)) {
    ::close(fd);
    return;
  }
  if (lock_(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) fail(open_elsewhere_text(library));
    // A file system without locks.
    if (told_unlocked_ != library) say_(unlocked_text(library, error));
    told_unlocked_ = library;
    release();  // the library moved here: the one before is no longer this app's
    return;
  }
  release();
  fd_ = fd;
}

void LibraryClaim::check_not_held_elsewhere(const fs::path& folder) const {
  // Whoever holds a folder has its claim file: without one, nobody does.
  const int fd = sys_open(folder / kClaimFile, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    check_claim_file_kind(folder);
    return;
  }
  if (!is_regular(fd)) {
    ::close(fd);
    fail(unusable_claim_text(folder));
  }
  const bool own = fd_ >= 0 && same_file(fd, fd_);
  const bool held = !own && lock_(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // lets go of the probe's own lock with it
  if (held) fail(open_elsewhere_text(folder));
}

void LibraryClaim::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace storage
