// Which folder is the article library: the folder named by the pointer file
// in the configuration folder, else the default folder in the data folder.
// Resolved afresh on every call; reading never rewrites the pointer file.
#pragma once

#include <filesystem>
#include <optional>

#include "shell/shell.h"
#include "storage/fs.h"

namespace storage {

inline constexpr const char* kPointerFileName = "quorlin-folder.txt";
inline constexpr const char* kDefaultLibraryName = "quorlin";

fs::path folder_config_path(const shell::App& app);
// Computes the path only; nothing is created.
fs::path default_library_dir(const shell::App& app);
// Creates the default folder with every missing parent and answers it.
fs::path ensure_default_library_dir(const shell::App& app);
// The configured folder, or nullopt when none is configured. A broken
// configuration is a Failure.
std::optional<fs::path> read_library_config(const shell::App& app);
// Probes one folder without writing anything.
void check_library_dir(const fs::path& folder);
// The configured folder (never created here), else the default one, created.
fs::path library_dir(const shell::App& app);

}  // namespace storage
