#include "main/dialog_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "main/commands.h"
#include "storage/fs.h"

namespace host {
namespace {

// Length of the well-formed sequence at `at`, or, when it is ill-formed, the
// negated length of its maximal ill-formed prefix (at least one byte).
int sequence_at(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  int length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return -1;
  }
  for (int k = 1; k < length; ++k) {
    if (at + k >= s.size()) return -k;
    const unsigned char c = byte(at + k);
    const bool ok = k == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
    if (!ok) return -k;
  }
  return length;
}

[[noreturn]] void fail_with_errno(int error_number) { throw CommandFailure(os_error_text(error_number)); }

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
  return utf8_lossy(last);
}

}  // namespace

std::string os_error_text(int error_number) {
  char buffer[256];
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const int n = sequence_at(bytes, i);
    if (n < 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const int n = sequence_at(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      out.append("\xEF\xBF\xBD");
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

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
  const auto picked = app.dialogs().save_file(name);
  if (!picked) return "false";
  if (!picked->is_local) throw CommandFailure("unsupported path");
  write_whole_file(picked->path, content);
  return "true";
}

}  // namespace host
