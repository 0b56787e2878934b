// What the native store benchmarks share: just enough of an application for
// the store (its two folders), a reproducible article, the bare durable
// write they are measured against, and the timing helpers.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace bench {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Just enough of an application for the store: its two folders.
class BenchApp : public shell::App {
 public:
  explicit BenchApp(fs::path root) : root_(std::move(root)) {}
  bool emit(const std::string&, const Json&) override { return true; }
  void request_exit(int) override {}
  void request_restart() override {}
  shell::Window* window(const std::string&) override { return nullptr; }
  fs::path config_dir() const override { return root_ / "config"; }
  fs::path data_dir() const override { return root_ / "data"; }
  void spawn(std::function<void()> task) override { task(); }
  void spawn_dialog_task(std::function<void()> task) override { task(); }
  shell::FileDialogs& dialogs() override { throw std::logic_error("no dialogs"); }
  shell::Clipboard& clipboard() override { throw std::logic_error("no clipboard"); }

 private:
  fs::path root_;
};

// A fresh folder under the system's temporary one, or nullopt.
inline std::optional<fs::path> make_temp_root(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return std::nullopt;
  return fs::path(pattern);
}

// `count` words of prose, sentences of twelve and paragraphs of 120; the seed
// shifts which word comes first.
inline std::string words(int count, int seed) {
  static const char* kWords[] = {"the", "writer", "reviews", "a", "clear", "sentence", "before", "moving",
                                 "on", "to", "longer", "paragraphs", "which", "often", "need", "care"};
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += kWords[(i * 7 + seed) % 16];
    text += (i % 12 == 11) ? ". " : " ";
    if (i % 120 == 119) text += "\n\n";
  }
  return text;
}

// An article with every field the page writes, its lists empty.
inline Json make_article(const std::string& id, const std::string& title, std::string body) {
  return Json{{"id", id},
              {"title", title},
              {"body", std::move(body)},
              {"modeId", "clear"},
              {"createdAt", "2026-01-01T00:00:00.000Z"},
              {"updatedAt", "2026-01-02T00:00:00.000Z"},
              {"ruleOverrides", Json::object()},
              {"ignoredRuleIds", Json::array()},
              {"ignoredTerms", Json::array()},
              {"personalWords", Json::array()},
              {"dismissedNotes", Json::array()}};
}

inline void flush_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) throw std::runtime_error("folder flush failed");
  ::close(fd);
}

enum class FolderFlush { No, Yes };

// The floor a durable save is measured against: write a sibling, fsync it,
// rename it over the target and, when asked, fsync the folder.
inline void bare_durable_write(const fs::path& target, const std::string& bytes, FolderFlush folder) {
  const fs::path sibling = fs::path(target).replace_extension("tmp");
  const int fd = ::open(sibling.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0 ||
      ::rename(sibling.c_str(), target.c_str()) != 0)
    throw std::runtime_error("bare write failed");
  ::close(fd);
  if (folder == FolderFlush::Yes) flush_folder(target.parent_path());
}

inline double median_ms(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

template <class Op>
double time_ms(Op&& op) {
  const auto start = Clock::now();
  op();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace bench
