// One app per library: a library another process holds is neither read nor
// written by any locked command, each failing with the same text; the kernel
// lets go of the claim when the holder dies, and the commands then work.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "main/library_commands.h"
#include "shell/instance_id.h"
#include "storage/library_claim.h"
#include "support/storage_fixture.h"

namespace {

using namespace storetest;

// A second process holding `library`, until stop() kills it (SIGKILL: it
// never lets go of anything itself).
class Holder {
 public:
  explicit Holder(const fs::path& library) {
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      storage::LibraryClaim claim;
      claim.claim(library);
      char one = 1;
      (void)!write(ready[1], &one, 1);
      for (;;) pause();
    }
    char got = 0;
    close(ready[1]);
    (void)!read(ready[0], &got, 1);
    close(ready[0]);
  }
  ~Holder() { stop(); }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

class LibraryClaim : public StoreTest {};

TEST_F(LibraryClaim, ALibraryAnotherProcessHoldsIsNeitherReadNorWrittenUntilItsHolderDies) {
  const fs::path library = make_folder("shared");
  configure(library.string());
  fs::create_directories(library / "articles");
  write_file(library / "articles" / "a1.json", article("a1", "Theirs.").dump(2));
  write_file(library / "prefs.json", "{}");
  Holder other(library);
  const auto before = snapshot(library);
  const std::string refused = "!" + storage::open_elsewhere_text(library);
  const struct {
    const char* command;
    std::function<std::string()> run;
  } rows[] = {
      {"load", [&] { return host::cmd_library_load(app()); }},
      {"retry", [&] { return host::cmd_library_retry(app()); }},
      {"save", [&] { return host::cmd_library_save(app(), article("a1", "Mine."), Json::object()); }},
      {"save preferences", [&] { return host::cmd_save_prefs(app(), Json::object()); }},
      {"clear", [&] { return host::cmd_clear(app()); }},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(answer_of(row.run), refused) << row.command;
    EXPECT_EQ(snapshot(library), before) << row.command << ": nothing changed";
  }
  EXPECT_TRUE(is_present(pointer_file())) << "the clear removed nothing";

  other.stop();
  EXPECT_EQ(answer_of(rows[0].run).substr(0, 13), R"({"articles":[)");
  EXPECT_EQ(answer_of(rows[2].run), R"({"preferencesSaved":true,"preferencesError":null})");
  EXPECT_EQ(Json::parse(read_file(library / "articles" / "a1.json"))["body"], "Mine.");
}

TEST_F(LibraryClaim, AClaimMovesWithTheLibraryAndAFolderHeldIsNotRefusedByItsOwnHolderUnderAnotherName) {
  const fs::path one = make_folder("one"), two = make_folder("two");
  fs::create_directory_symlink(one, root() / "one-link");
  storage::LibraryClaim first, second;
  first.claim(one);
  EXPECT_EQ(failure_of([&] { first.claim(root() / "one-link"); }), "") << "held already, through a link";
  EXPECT_EQ(failure_of([&] { second.claim(one); }), storage::open_elsewhere_text(one));
  EXPECT_EQ(failure_of([&] { first.check_not_held_elsewhere(one); }), "");
  EXPECT_EQ(failure_of([&] { second.check_not_held_elsewhere(root() / "one-link"); }),
            storage::open_elsewhere_text(root() / "one-link"));

  first.claim(two);  // the library moved: the old one is let go
  EXPECT_EQ(failure_of([&] { second.claim(one); }), "");
  EXPECT_EQ(failure_of([&] { first.claim(one); }), storage::open_elsewhere_text(one));
  EXPECT_EQ(failure_of([&] { first.check_not_held_elsewhere(make_folder("never-claimed")); }), "");
  EXPECT_FALSE(is_present(root() / "never-claimed" / storage::kClaimFile)) << "a look creates nothing";
}

TEST_F(LibraryClaim, AClearLeavesADefaultFolderThatIsAnotherAppsLibrary) {
  const fs::path chosen = make_folder("chosen");
  configure(chosen.string());
  fs::create_directories(default_library());
  write_file(default_library() / "prefs.json", "{}");
  Holder other(default_library());
  EXPECT_EQ(answer_of([&] { return host::cmd_clear(app()); }), "!" + storage::open_elsewhere_text(default_library()));
  EXPECT_EQ(read_file(default_library() / "prefs.json"), "{}");
}

// Whatever stands at the claim file's path is the claim: a link (dangling or
// to a file, even the claim file of a library another app holds), a folder or
// a FIFO is one no app can take, so each app refuses the library and says why,
// and nothing there is written, created through the link or locked.
TEST_F(LibraryClaim, AnythingButARegularFileAtTheClaimFileIsAClaimNoAppCanTake) {
  const fs::path elsewhere = make_folder("elsewhere");
  Holder holder(elsewhere);  // its claim file is a real file, held
  const struct {
    const char* kind;
    std::function<void(const fs::path&)> make;
  } rows[] = {
      {"a dangling link", [&](const fs::path& at) { fs::create_symlink(root() / "nowhere" / "claim", at); }},
      {"a link to another library's held claim file",
       [&](const fs::path& at) { fs::create_symlink(elsewhere / storage::kClaimFile, at); }},
      {"a folder", [](const fs::path& at) { fs::create_directory(at); }},
      {"a FIFO", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); }},
  };
  int n = 0;
  for (const auto& row : rows) {
    const fs::path library = make_folder("library-" + std::to_string(n++));
    configure(library.string());
    fs::create_directories(library / "articles");
    write_file(library / "articles" / "a1.json", article("a1", "On disk.").dump(2));
    row.make(library / storage::kClaimFile);
    const auto before = snapshot(library);
    const std::string refused = storage::unusable_claim_text(library);

    storage::LibraryClaim first, second;
    EXPECT_EQ(failure_of([&] { first.claim(library); }), refused) << row.kind;
    EXPECT_EQ(failure_of([&] { second.claim(library); }), refused) << row.kind << ": the second app too";
    EXPECT_EQ(failure_of([&] { first.check_not_held_elsewhere(library); }), refused) << row.kind;
    EXPECT_EQ(answer_of([&] { return host::cmd_library_save(app(), article("a1", "Mine."), Json::object()); }),
              "!" + refused)
        << row.kind;
    EXPECT_EQ(snapshot(library), before) << row.kind << ": nothing changed";
    EXPECT_FALSE(is_present(root() / "nowhere")) << row.kind << ": nothing created through the link";
  }
  EXPECT_EQ(failure_of([&] { storage::LibraryClaim().claim(elsewhere); }), storage::open_elsewhere_text(elsewhere))
      << "the linked claim file's library is still held by its own app";
}

TEST(InstanceId, OneHomeOneNameOnTheBusHoweverItsFolderIsNamed) {
  const fs::path root = fs::temp_directory_path() / ("quorlin-instance-" + std::to_string(getpid()));
  fs::create_directories(root / "a" / ".config");
  fs::create_directories(root / "b" / ".config");
  fs::create_directory_symlink(root / "a", root / "a-link");
  const std::string a = shell::instance_id("app.quorlin.writer", root / "a" / ".config");
  EXPECT_TRUE(std::regex_match(a, std::regex(R"(app\.quorlin\.writer\.h[0-9a-f]{16})"))) << a;
  EXPECT_EQ(shell::instance_id("app.quorlin.writer", root / "a-link" / ".config"), a);
  EXPECT_EQ(shell::instance_id("app.quorlin.writer", root / "b" / ".." / "a" / ".config"), a);
  EXPECT_NE(shell::instance_id("app.quorlin.writer", root / "b" / ".config"), a);
  fs::remove_all(root);
}

// A file system without locks: the library is worked in, unclaimed, and that
// is said in one line per folder, not at every command.
std::vector<std::string> said;
bool locks_work = true;
int locks_as_set(int fd, int operation) {
  if (locks_work) return ::flock(fd, operation);
  errno = ENOLCK;
  return -1;
}
void record(const std::string& line) { said.push_back(line); }

TEST_F(LibraryClaim, AFolderThatCannotBeLockedIsWorkedInAndSaidSoOnce) {
  said.clear();
  locks_work = true;
  const fs::path first = make_folder("first");
  const fs::path second = make_folder("second");
  storage::LibraryClaim claim(locks_as_set, record);
  storage::LibraryClaim other;  // another open of the claim file locks as another app's would
  claim.claim(first);
  EXPECT_THROW(other.claim(first), storage::Failure);
  locks_work = false;
  for (int time = 0; time < 3; ++time) EXPECT_NO_THROW(claim.claim(second));
  EXPECT_EQ(said, (std::vector<std::string>{"The library folder " + second.string() +
                                            " cannot be locked (No locks available (os error 37)): it is used "
                                            "without the check that no other quorlin window has it open."}));
  // The folder held before is let go, and the one it cannot lock was not taken either.
  EXPECT_NO_THROW(other.claim(first));
  EXPECT_NO_THROW(other.claim(second));
  locks_work = true;
}

}  // namespace
