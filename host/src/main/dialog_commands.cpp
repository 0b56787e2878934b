#include "main/dialog_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "main/commands.h"
#include "shell/builtin_handlers.h"
#include "storage/fs.h"

namespace host {
namespace {

[[noreturn]] void fail_with_errno(int error_number) { throw CommandFailure(storage::os_text(error_number)); }

// Written in place: no backup of the old content and no flush, as a file
// saved from an ordinary editor's save dialog.
void write_whole_file(const std::filesystem::path& path, std::string_view content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail_with_errno(errno);
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error_number = errno;
      ::close(fd);
      fail_with_errno(error_number);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && errno != EINTR) fail_with_errno(errno);
}

std::string display_name(const std::filesystem::path& path) {
  const std::string last = path.filename().string();
  if (last.empty() || last == "." || last == "..") return "untitled";
  return storage::utf8_lossy(last);
}

}  // namespace

shell::FileFilter open_file_filter() { return shell::FileFilter{"Text & Markdown", {"txt", "md", "markdown"}}; }

std::string cmd_open_file(shell::App& app) {
  const auto picked = app.dialogs().pick_file(open_file_filter());
  if (!picked) return "null";
  if (!picked->is_local) throw CommandFailure("unsupported path");
  storage::TextRead read = storage::read_text(picked->path);
  if (read.outcome != storage::TextRead::Outcome::Ok) throw CommandFailure(read.failure);
  nlohmann::ordered_json answer;
  answer["name"] = display_name(picked->path);
  answer["content"] = std::move(read.text);
  return answer.dump();
}

std::string cmd_save_as(shell::App& app, const std::string& name, const std::string& content) {
  // Only the last path component: "../../x" or "~/x" from the page must not
  // place the file outside the folder the dialog shows.
  const auto picked = app.dialogs().save_file(shell::suggested_file_name(name));
  if (!picked) return "false";
  if (!picked->is_local) throw CommandFailure("unsupported path");
  write_whole_file(picked->path, content);
  return "true";
}

}  // namespace host
