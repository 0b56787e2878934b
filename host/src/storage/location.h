// Which folder is the article library: the folder named by the pointer file
// in the configuration folder, else the default folder in the data folder.
// Resolved afresh on every call; reading never rewrites the pointer file.
#pragma once

#include <filesystem>
#include <optional>

#include "storage/fs.h"

namespace storage {

// The application's configuration and data folders, as the shell's path
// resolver gives them.
struct AppFolders {
  fs::path config;
  fs::path data;
};

inline constexpr const char* kPointerFileName = "quorlin-folder.txt";
inline constexpr const char* kDefaultLibraryName = "quorlin";

fs::path folder_config_path(const AppFolders& folders);
// Computes the path only; nothing is created.
fs::path default_library_dir(const AppFolders& folders);
// Creates the default folder with every missing parent and answers it.
fs::path ensure_default_library_dir(const AppFolders& folders);
// The configured folder, or nullopt when none is configured. A broken
// configuration is a Failure.
std::optional<fs::path> read_library_config(const AppFolders& folders);
// Probes one folder without writing anything.
void check_library_dir(const fs::path& folder);
// The configured folder (never created here), else the default one, created.
fs::path library_dir(const AppFolders& folders);

}  // namespace storage
