// The library's location: the pointer file in the configuration folder, the
// default folder in the data folder, and the probe of a configured folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "main/library_commands.h"
#include "storage/location.h"
#include "support/storage_fixture.h"

namespace {

using namespace storetest;

// Runs an operation and answers its failure text, or "" on success.
const std::string kInvalid = "Library configuration contains an invalid location. Original configuration preserved.";

// Each location test below gets a fresh root() from StoreTest; the expected paths show the
// configuration folder at root()/home/.config/kIdentifier and the data folder at
// root()/home/.local/share/kIdentifier.
class StorageLocation : public StoreTest {};

// Both paths are computed from folders() alone, and the last check shows that asking for the
// default folder does not create the data folder.
TEST_F(StorageLocation, PointerFileLivesInTheConfigFolderAndTheDefaultLibraryInTheDataFolder) {
  EXPECT_EQ(storage::folder_config_path(folders()), root() / "home/.config" / kIdentifier / "quorlin-folder.txt");
  EXPECT_EQ(storage::default_library_dir(folders()), root() / "home/.local/share" / kIdentifier / "quorlin");
  EXPECT_FALSE(is_present(data_dir())) << "computing the default folder must not create it";
}

// With no pointer file, library_dir falls back to the default folder and creates it together with
// its missing parents, while the configuration folder stays absent.
TEST_F(StorageLocation, NothingConfiguredCreatesTheDefaultFolderWithItsParents) {
  EXPECT_EQ(storage::read_library_config(folders()), std::nullopt);
  EXPECT_FALSE(is_present(data_dir()));
  EXPECT_EQ(storage::library_dir(folders()), default_library());
  EXPECT_TRUE(fs::is_directory(default_library()));
  // Again with the folder there: an existing folder is fine.
  EXPECT_EQ(storage::ensure_default_library_dir(folders()), default_library());
  EXPECT_FALSE(is_present(config_dir())) << "the configuration folder is created only by choosing a folder";
}

// Each row writes a pointer file and checks read_library_config and library_dir against it. An
// expected value starting with "!" means the rest is the failure text. White space around the path
// is trimmed, but relative, tilde, empty and blank contents all get the same invalid-location
// message.
TEST_F(StorageLocation, PointerFileContents) {
  const fs::path library = make_folder("my library");
  const std::string folder = library.string();
  const struct {
    const char* label;
    std::string content;
    std::string expected;  // the configured folder, or "!" + the failure
  } rows[] = {
      {"plain path", folder, folder},
      {"blanks before, line end after", "  \t" + folder + "\n", folder},
      {"Unicode white space around", "\u3000" + folder + "\u2029\r\n", folder},
      {"relative path", "relative/library", "!" + kInvalid},
      {"tilde", "~/library", "!" + kInvalid},
      {"empty", "", "!" + kInvalid},
      {"only white space", " \n\t ", "!" + kInvalid},
      {"not UTF-8", "/tmp/\xff\xfe", "!Library configuration is unreadable: stream did not contain valid UTF-8"},
      {"deleted folder", (root() / "gone").string(),
       "!Configured library is unavailable: No such file or directory (os error 2)"},
      {"a file", (root() / "home").string() + "/../plain-file", "!Configured library is not a directory"},
      {"NUL inside", folder + std::string("\0/x", 3),
       "!Configured library is unavailable: Invalid argument (os error 22)"},
  };
  // The "a file" row names root()/home/../plain-file, which resolves to this file, so it has to
  // exist before the loop runs even though the row's text was built earlier.
  write_file(root() / "plain-file", "text");
  for (const auto& row : rows) {
    configure(row.content);
    std::optional<fs::path> configured;
    // configured is assigned only if the read returns, so it is compared only in the branch where
    // failure is empty.
    const std::string failure = failure_of([&] { configured = storage::read_library_config(folders()); });
    if (row.expected.front() == '!') {
      EXPECT_EQ(failure, row.expected.substr(1)) << row.label;
      // library_dir fails the same way and never falls back to the default.
      EXPECT_EQ(failure_of([&] { storage::library_dir(folders()); }), row.expected.substr(1)) << row.label;
      // A pointer that fails must not lead to the default folder being created, unlike the case
      // with nothing configured.
      EXPECT_FALSE(is_present(default_library())) << row.label;
    } else {
      EXPECT_EQ(failure, "") << row.label;
      EXPECT_EQ(configured, fs::path(row.expected)) << row.label;
      EXPECT_EQ(storage::library_dir(folders()), fs::path(row.expected)) << row.label;
    }
    // Neither success nor failure rewrites the pointer file, so each row's content reads back byte
    // for byte.
    EXPECT_EQ(read_file(pointer_file()), row.content) << row.label << ": the pointer file must stay as it was";
  }
}

// Even when the pointer names exactly the default folder, library_dir treats it as configured: it
// reports the missing folder instead of creating it, and reading succeeds once the folder exists.
TEST_F(StorageLocation, TheDefaultFolderNamedByThePointerIsConfiguredAndNotCreated) {
  configure(default_library().string());
  EXPECT_EQ(failure_of([&] { storage::library_dir(folders()); }),
            "Configured library is unavailable: No such file or directory (os error 2)");
  fs::create_directories(default_library());
  EXPECT_EQ(storage::read_library_config(folders()), default_library());
}

// A dangling link at the pointer path gets its own failure text and is left in place; a directory
// there fails on the read with error 21.
TEST_F(StorageLocation, PointerPathThatIsNotAReadableFile) {
  fs::create_directories(config_dir());
  fs::create_symlink(root() / "nowhere", pointer_file());
  EXPECT_EQ(failure_of([&] { storage::read_library_config(folders()); }),
            "Library configuration exists but cannot be read");
  EXPECT_TRUE(fs::is_symlink(pointer_file()));

  fs::remove(pointer_file());
  fs::create_directory(pointer_file());
  EXPECT_EQ(failure_of([&] { storage::read_library_config(folders()); }),
            "Library configuration is unreadable: Is a directory (os error 21)");
}

// The configured path comes back unresolved: root()/alias, not root()/real.
TEST_F(StorageLocation, ConfiguredFolderThroughALinkIsUsedAsWritten) {
  const fs::path library = make_folder("real");
  fs::create_directory_symlink(library, root() / "alias");
  configure((root() / "alias").string());
  EXPECT_EQ(storage::library_dir(folders()), root() / "alias");
}

// closed has no permission bits, so even looking up closed/inner is refused and it counts as
// unavailable. unlistable keeps write and search but not read, so it can be found but not listed
// and counts as unreadable. The pointer file is made readable so that library_dir reaches that
// same unreadable answer.
TEST_F(StorageLocation, PermissionCasesAsAnUnprivilegedUser) {
  const fs::path closed = make_folder("closed");
  const fs::path unlistable = make_folder("unlistable");
  configure(unlistable.string());
  write_file(closed / "x", "");
  open_up(root());
  fs::permissions(closed, fs::perms::none);
  fs::permissions(unlistable, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::others_write |
                                  fs::perms::others_exec);
  ::chmod(pointer_file().c_str(), 0644);
  // The three failure texts are joined by newlines so that one comparison covers all of them.
  const std::string answers = as_unprivileged([&] {
    std::string out = failure_of([&] { storage::check_library_dir(unlistable); }) + "\n";
    out += failure_of([&] { storage::check_library_dir(closed / "inner"); }) + "\n";
    out += failure_of([&] { storage::library_dir(folders()); }) + "\n";
    return out;
  });
  EXPECT_EQ(answers,
            "Configured library is unreadable: Permission denied (os error 13)\n"
            "Configured library is unavailable: Permission denied (os error 13)\n"
            "Configured library is unreadable: Permission denied (os error 13)\n");
}

// With the pointer file at mode 0, reading it as an unprivileged user fails with error 13 instead
// of falling back to the default folder.
TEST_F(StorageLocation, UnreadablePointerFileAsAnUnprivilegedUser) {
  configure(make_folder("lib").string());
  open_up(root());
  ::chmod(pointer_file().c_str(), 0);
  const std::string answer = as_unprivileged([&] { return failure_of([&] { storage::read_library_config(folders()); }); });
  EXPECT_EQ(answer, "Library configuration is unreadable: Permission denied (os error 13)");
}

// The store is handed the two folders; the resolver's failure is the
// command's message.
TEST_F(StorageLocation, ResolverFailureIsTheMessage) {
  // config_dir throws while config_fails is set, and data_dir always throws. The expected answers
  // therefore show that the configuration folder is resolved before the data folder, and that each
  // command answers the thrown text after "!".
  struct FailingApp : fake::FakeApp {
    bool config_fails = true;
    fs::path config_dir() const override {
      if (config_fails) throw std::runtime_error("no home folder");
      return config_dir_;
    }
    fs::path data_dir() const override { throw std::runtime_error("no data folder"); }
  } failing;
  // Gives the second phase a real configuration folder, so the commands get past config_dir and
  // reach data_dir.
  failing.config_dir_ = config_dir();
  EXPECT_EQ(answer_of([&] { return host::cmd_load(failing); }), "!no home folder");
  EXPECT_EQ(answer_of([&] { return host::cmd_library_retry(failing); }), "!no home folder");
  failing.config_fails = false;
  EXPECT_EQ(answer_of([&] { return host::cmd_load(failing); }), "!no data folder");
  EXPECT_EQ(answer_of([&] { return host::cmd_clear(failing); }), "!no data folder");
}

// A regular file stands where the data folder belongs, so creating the default folder beneath it
// fails with error 20, reported with no prefix.
TEST_F(StorageLocation, DefaultFolderThatCannotBeCreated) {
  fs::create_directories(data_dir().parent_path());
  write_file(data_dir(), "a file where the data folder belongs");
  EXPECT_EQ(failure_of([&] { storage::library_dir(folders()); }), "Not a directory (os error 20)");
}

}  // namespace
