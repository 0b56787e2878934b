#include "main/dialog_commands.h"

#include "common/save_name.h"
#include "main/commands.h"
#include "storage/fs.h"
#include "storage/safe_write.h"

namespace host {
namespace {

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
  const auto picked = app.dialogs().save_file(common::suggested_file_name(name));
  if (!picked) return "false";
  if (!picked->is_local) throw CommandFailure("unsupported path");
  try {
    storage::write_in_place(picked->path, content);
  } catch (const storage::Failure& e) {
    throw CommandFailure(e.what());
  }
  // The writer may have typed another name than the one suggested: the page
  // reports the file actually written.
  return nlohmann::json(display_name(picked->path)).dump();
}

}  // namespace host
