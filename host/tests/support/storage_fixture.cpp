/*
 * Implements the storage fixture and its helpers. SetUp creates a unique temporary root, points
 * HOME and both XDG folders inside it, and gives a fresh FakeApp configuration and data folders
 * under them named by kIdentifier. TearDown destroys the app, then reopens permissions and removes
 * the tree. within_seconds and as_unprivileged fork a child, run the body there, and read its
 * string back through a pipe. Only a child that exits normally yields a value.
 */
#include "storage_fixture.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "storage/library_claim.h"

namespace storetest {

void StoreTest::SetUp() {
  // mkdtemp rewrites the trailing XXXXXX in place, which is why the string's own buffer is passed
  // and then read back into root_.
  std::string pattern = (fs::temp_directory_path() / "quorlin-store-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  fs::create_directories(root_ / "home");
  ::setenv("HOME", (root_ / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root_ / "home/.config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root_ / "home/.local/share").c_str(), 1);
  app_ = std::make_unique<fake::FakeApp>();
  // getenv reads back the values that were just set, so the app's folders follow the fixture's
  // root.
  app_->config_dir_ = fs::path(std::getenv("XDG_CONFIG_HOME")) / kIdentifier;
  app_->data_dir_ = fs::path(std::getenv("XDG_DATA_HOME")) / kIdentifier;
}

void StoreTest::TearDown() {
  // The app goes first, so its threads are joined before the files they may touch are removed.
  app_.reset();
  std::error_code ec;
  // Folders a test closed off are opened again so they can go.
  for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  // The iterator never visits root_ itself. The error_code overloads keep teardown from throwing.
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

fs::path StoreTest::make_folder(const std::string& name) {
  const fs::path folder = root_ / name;
  fs::create_directories(folder);
  return folder;
}

void StoreTest::configure(const std::string& content) {
  fs::create_directories(config_dir());
  write_file(pointer_file(), content);
}

void write_file(const fs::path& path, const std::string& bytes) {
  // A failed ASSERT here returns only from this helper; gtest still records the failure against
  // the test.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  ASSERT_TRUE(out) << "cannot write " << path;
  out << bytes;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // This uses EXPECT rather than ASSERT because the function returns a value. An unreadable file
  // yields "".
  EXPECT_TRUE(in) << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool is_present(const fs::path& path) {
  std::error_code ec;
  // symlink_status counts a dangling link as present; an error gives a not-found status, and so
  // false.
  return fs::exists(fs::symlink_status(path, ec));
}

Json article(const std::string& id, const std::string& body, const std::string& title) {
  return Json{{"id", id}, {"title", title}, {"body", body}, {"modeId", "clear"}};
}

std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  std::error_code ec;
  // A missing folder yields an empty map; keys are paths relative to the folder.
  if (!fs::exists(folder, ec)) return entries;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().lexically_relative(folder).string();  // a link named, not followed
    // The empty file a library is claimed with: it only carries the lock.
    if (it->path().filename() == storage::kClaimFile && it->is_regular_file() && it->file_size() == 0) continue;
    if (it->is_symlink()) {
      entries[name] = "<link:" + fs::read_symlink(it->path()).string() + ">";
      // A link to a directory is recorded but never descended into.
      it.disable_recursion_pending();
    } else if (it->is_directory()) {
      entries[name] = "<dir>";
    } else if (!it->is_regular_file()) {
      entries[name] = "<other>";  // a pipe is never opened: that would wait for a writer
    } else {
      entries[name] = read_file(it->path());
    }
  }
  return entries;
}

namespace {

// Writes all of `text` to a descriptor, as far as it goes.
void write_out(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // An error or a zero-length write stops the loop, leaving the output partial.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::optional<std::string> within_seconds(int seconds, const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return std::nullopt;
  // The child sends body()'s string and leaves with _exit, so the parent's copied state is never
  // destroyed twice.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    write_out(pipe_fds[1], body());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string answer;
  bool finished = false;
  char buffer[4096];
  pollfd ready{pipe_fds[0], POLLIN, 0};
  // The timeout applies to each wait for data. A read of 0 means the child closed the pipe. An
  // error, a poll failure or a timeout leaves finished false.
  while (::poll(&ready, 1, seconds * 1000) > 0) {
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n <= 0) {
      finished = n == 0;
      break;
    }
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  // Only an unfinished child is killed, but every child is reaped.
  if (!finished) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A body that returns "ok" and exits yields "ok". A child that crashes closes the pipe too
  // (finished is true), but it fails WIFEXITED and yields nullopt.
  if (!finished || !WIFEXITED(status)) return std::nullopt;
  return answer;
}

bool running_as_root() { return ::geteuid() == 0; }

void open_up(const fs::path& folder) {
  std::error_code ec;
  // Each ancestor gains every permission bit, up to but not including the temporary directory or
  // the filesystem root, so another user can reach the folder.
  for (fs::path p = folder; !p.empty() && p != p.root_path(); p = p.parent_path()) {
    if (p == fs::temp_directory_path()) break;
    fs::permissions(p, fs::perms::all, fs::perm_options::add, ec);
  }
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::all, fs::perm_options::add, ec);
}

std::string as_unprivileged(const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::string answer;
    // Without root, the body runs as the current user. As root, the group is switched before the
    // user, since after setuid the process could no longer call setgid. If either switch fails,
    // the answer stays "".
    if (!running_as_root() || (::setgid(65534) == 0 && ::setuid(65534) == 0)) answer = body();
    std::size_t done = 0;
    while (done < answer.size()) {
      const ssize_t n = ::write(pipe_fds[1], answer.data() + done, answer.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string answer;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A body that legitimately returns "" cannot be told apart from a failed switch or a crash.
  return WIFEXITED(status) ? answer : "";
}

}  // namespace storetest
