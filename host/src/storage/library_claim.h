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

class LibraryClaim {
 public:
  LibraryClaim() = default;
  LibraryClaim(const LibraryClaim&) = delete;
  LibraryClaim& operator=(const LibraryClaim&) = delete;
  ~LibraryClaim() { release(); }

  // Holds `library` for this process, letting go of the folder held before
  // once the new one is held. A Failure with open_elsewhere_text when
  // another process holds it. A folder where the claim file can be neither
  // created nor opened, or that cannot be locked, cannot be written by
  // anyone here either: it is worked in unclaimed.
  void claim(const fs::path& library);
  // Fails as claim() does when another process holds `folder`; takes nothing.
  void check_not_held_elsewhere(const fs::path& folder) const;
  void release();

 private:
  int fd_ = -1;
};

}  // namespace storage
