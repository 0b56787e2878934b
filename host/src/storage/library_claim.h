// One app per library. The library folder this process works in is claimed
// with an advisory lock on a file in it, held while the library is open here
// and let go when the process ends, however it ends (the kernel releases
// it). A second app on the same folder, which the desktop's one-instance
// rule could not reach (no session bus, or another home naming the folder),
// then reads and writes nothing there and says why.
#pragma once

#include <filesystem>
#include <string>

namespace storage {

namespace fs = std::filesystem;

inline constexpr const char* kClaimFile = ".quorlin-open";

// The failure text of a library another process holds.
std::string open_elsewhere_text(const fs::path& library);
// The failure text of a library whose claim file is a link, a folder or any
// other thing but a regular file: no app can tell whether another holds it.
std::string unusable_claim_text(const fs::path& library);

class LibraryClaim {
 public:
  // How a claim locks (flock's signature) and where it says that a folder
  // could not be locked; tests stand in for a file system without locks.
  using Lock = int (*)(int fd, int operation);
  using Say = void (*)(const std::string& line);
  static void say_on_stderr(const std::string& line);

  explicit LibraryClaim(Lock lock = default_lock, Say say = say_on_stderr) : lock_(lock), say_(say) {}
  LibraryClaim(const LibraryClaim&) = delete;
  LibraryClaim& operator=(const LibraryClaim&) = delete;
  ~LibraryClaim() { release(); }

  // Holds `library` for this process, letting go of the folder held before
  // once the new one is held. A Failure with open_elsewhere_text when
  // another process holds it, and with unusable_claim_text when anything but
  // a regular file stands at the claim file's path. A folder where the claim file can be neither
  // created nor opened, or that cannot be locked, cannot be written by
  // anyone here either: it is worked in unclaimed. A folder on a file
  // system that has no locks (some network and user-space ones) is worked in
  // too, unclaimed: refusing it would leave the writer with no library at
  // all. That is said once per folder, in one line, since another app on it
  // would then go unnoticed.
  void claim(const fs::path& library);
  // Fails as claim() does when another process holds `folder`; takes nothing.
  void check_not_held_elsewhere(const fs::path& folder) const;
  void release();

  // The text of that one line.
  static std::string unlocked_text(const fs::path& library, int error_number);

 private:
  static int default_lock(int fd, int operation);
  Lock lock_;
  Say say_;
  int fd_ = -1;
  fs::path told_unlocked_;  // the folder the line was last said of
};

}  // namespace storage
