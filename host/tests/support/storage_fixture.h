// Temporary folders for the article store's tests: HOME and the XDG folders
// point into a fresh directory, and a fake application resolves its
// configuration and data folders there, as the real shell does.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "fake_shell.h"
#include "main/commands.h"
#include "storage/fs.h"
#include "storage/location.h"

namespace storetest {

namespace fs = std::filesystem;

// The answer of a command body, or "!" and its failure text.
template <class Op>
std::string answer_of(Op&& op) {
  try {
    return op();
  } catch (const host::CommandFailure& e) {
    return "!" + std::string(e.what());
  }
}

// The failure text of a store operation, or "" when it succeeded.
template <class Op>
std::string failure_of(Op&& op) {
  try {
    op();
    return "";
  } catch (const storage::Failure& e) {
    return e.what();
  }
}
using Json = nlohmann::json;

inline constexpr const char* kIdentifier = "org.quorlin.test";

class StoreTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  fs::path root() const { return root_; }
  fs::path config_dir() const { return app_->config_dir_; }
  fs::path data_dir() const { return app_->data_dir_; }
  fs::path pointer_file() const { return config_dir() / "quorlin-folder.txt"; }
  fs::path default_library() const { return data_dir() / "quorlin"; }
  // A folder of the test's own, created, to configure as the library.
  fs::path make_folder(const std::string& name);
  // Writes the pointer file (creating the configuration folder).
  void configure(const std::string& content);
  fake::FakeApp& app() { return *app_; }
  // The two folders as the store is given them.
  storage::AppFolders folders() const { return {config_dir(), data_dir()}; }

  std::unique_ptr<fake::FakeApp> app_;

 private:
  fs::path root_;
};

// Whole-file helpers; they fail the test on an I/O error.
void write_file(const fs::path& path, const std::string& bytes);
std::string read_file(const fs::path& path);
bool is_present(const fs::path& path);  // anything there, links not followed

// A valid article as the page builds it.
Json article(const std::string& id, const std::string& body = "Body.", const std::string& title = "Title");

// Every entry under a folder (relative path -> content, "<dir>" or
// "<link:target>"), to show that nothing else changed. A library's empty
// claim file, which only carries its lock, is left out.
std::map<std::string, std::string> snapshot(const fs::path& folder);

// Runs `body` in a child process as an unprivileged user, so permission
// cases hold even when the tests run as root; answers what it returned, or
// "" when the child could not switch user or crashed. Paths it touches must
// be reachable by that user (see open_up).
std::string as_unprivileged(const std::function<std::string()>& body);
// Runs `body` in a child process and answers what it returned, or nullopt
// when it did not finish within `seconds` (the child is then killed) or
// crashed: a store operation that would block forever fails the test
// instead of hanging it.
std::optional<std::string> within_seconds(int seconds, const std::function<std::string()>& body);
// Makes a folder tree traversable and writable by everyone.
void open_up(const fs::path& folder);
bool running_as_root();

}  // namespace storetest
