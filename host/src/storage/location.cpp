#include "storage/location.h"

#include <cerrno>
#include <exception>

namespace storage {
namespace {

// The path resolver's own failure text is the message.
template <class Resolve>
fs::path resolve(Resolve&& resolve_folder) {
  try {
    return resolve_folder();
  } catch (const Failure&) {
    throw;
  } catch (const std::exception& e) {
    fail(e.what());
  }
}

}  // namespace

fs::path folder_config_path(const shell::App& app) {
  return resolve([&] { return app.config_dir(); }) / kPointerFileName;
}

fs::path default_library_dir(const shell::App& app) {
  return resolve([&] { return app.data_dir(); }) / kDefaultLibraryName;
}

fs::path ensure_default_library_dir(const shell::App& app) {
  fs::path folder = default_library_dir(app);
  create_dir_all(folder);
  return folder;
}

std::optional<fs::path> read_library_config(const shell::App& app) {
  const fs::path pointer = folder_config_path(app);
  TextRead read = read_text(pointer);
  if (read.outcome == TextRead::Outcome::NotFound) {
    struct stat st;
    if (sys_lstat(pointer, st) != 0 && errno == ENOENT) return std::nullopt;
    fail("Library configuration exists but cannot be read");
  }
  if (read.outcome == TextRead::Outcome::Failed) fail("Library configuration is unreadable: " + read.failure);
  const std::string_view location = trim_white_space(read.text);
  if (location.empty() || location.front() != '/')
    fail("Library configuration contains an invalid location. Original configuration preserved.");
  fs::path folder{std::string(location)};
  check_library_dir(folder);
  return folder;
}

void check_library_dir(const fs::path& folder) {
  struct stat st;
  if (sys_stat(folder, st) != 0) fail("Configured library is unavailable: " + os_text(errno));
  if (!S_ISDIR(st.st_mode)) fail("Configured library is not a directory");
  if (const int error_number = probe_listing(folder))
    fail("Configured library is unreadable: " + os_text(error_number));
}

fs::path library_dir(const shell::App& app) {
  if (auto configured = read_library_config(app)) return *configured;
  return ensure_default_library_dir(app);
}

}  // namespace storage
