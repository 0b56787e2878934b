// The name under which the running app is found on the session bus, so that
// a second launch brings it forward instead of opening a second window on
// the same library. It is the bundle identifier with one element more, made
// from the configuration folder: apps of different homes (another user's
// settings, or tests that each run with their own) on one bus never take
// each other for the running app.
#pragma once

#include <filesystem>
#include <string>

namespace shell {

std::string instance_id(const std::string& identifier, const std::filesystem::path& config_folder);

}  // namespace shell
