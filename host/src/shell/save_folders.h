// Where a save dialog opens: in the folder the writer last saved that kind
// of file in during this run, else in a fallback (the documents folder).
// GTK-free; the shell's dialogs keep one and use it on the main loop only.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace shell {

class SaveFolders {
 public:
  // The folder a save dialog suggesting `suggested_name` opens in. A folder
  // remembered but gone since is passed over.
  std::filesystem::path folder_for(std::string_view suggested_name, const std::filesystem::path& fallback) const;
  // The writer saved `file` from a dialog that suggested `suggested_name`.
  void saved(std::string_view suggested_name, const std::filesystem::path& file);

  // The kind of file a suggested name stands for: its extension, in lower
  // case ("md", "txt"). JSON files are the application's own named files (a
  // library backup, the settings), each kept where it belongs, so for them
  // the whole name is the kind.
  static std::string kind_of(std::string_view suggested_name);

 private:
  std::map<std::string, std::filesystem::path> last_;
};

}  // namespace shell
