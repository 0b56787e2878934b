#include "main/commands.h"

#include <array>
#include <cstring>
#include <string_view>

#include "main/dialog_commands.h"
#include "main/library_commands.h"
#include "main/protocol.h"
#include "main/store_queue.h"

namespace host {
namespace {

using shell::App;
using shell::Json;

// The reader's own description of a mismatch, without its exception id.
std::string reader_description(const nlohmann::json::exception& e) {
  std::string_view text = e.what();
  if (text.rfind("[json.exception.", 0) == 0) {
    const auto end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

// Reads the arguments of one call; a failure names the key and the command.
class Arguments {
 public:
  Arguments(std::string_view command, const Json& args) : command_(command), args_(args) {}

  // Any JSON value, null included.
  const Json& value(std::string_view key) const {
    auto it = args_.find(key);
    if (it == args_.end())
      fail(key, "command " + std::string(command_) + " missing required key " + std::string(key));
    return *it;
  }

  std::string text(std::string_view key) const {
    const Json& v = value(key);
    try {
      return v.get<std::string>();
    } catch (const nlohmann::json::exception& e) {
      fail(key, reader_description(e));
    }
  }

 private:
  [[noreturn]] void fail(std::string_view key, const std::string& reason) const {
    throw CommandFailure("invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
                         "`: " + reason);
  }
  std::string_view command_;
  const Json& args_;
};

std::string copy_text(App& app, const Arguments& args) {
  const std::string text = args.text("text");
  auto& clipboard = app.clipboard();
  if (auto failure = clipboard.open_error()) throw CommandFailure(*failure);
  if (auto failure = clipboard.write_text(text)) throw CommandFailure(*failure);
  return "null";
}

// The page's start-up load; the first one after the page was loaded again
// because its process ended also carries "view_restarted".
std::string load(App& app, const Arguments&) {
  const bool restarted = page_started();
  std::string answer = cmd_load(app);
  if (restarted && answer.size() > 1 && answer.back() == '}') answer.insert(answer.size() - 1, ",\"view_restarted\":true");
  return answer;
}

// The longest text the page may have spoken: a few sentences. Longer is
// no announcement but a page gone wrong.
constexpr std::size_t kAnnouncementLimit = 1000;

// Characters, not bytes: the page's texts are valid UTF-8 once parsed.
std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// A status or review text the page has for a screen reader to speak.
std::string announce(App& app, const Arguments& args) {
  const std::string text = args.text("text");
  if (text.find_first_not_of(" \t\n\r") == std::string::npos)
    throw CommandFailure("invalid args `text` for command `quorlin_announce`: the text is empty");
  if (characters(text) > kAnnouncementLimit)
    throw CommandFailure("invalid args `text` for command `quorlin_announce`: longer than " +
                         std::to_string(kAnnouncementLimit) + " characters");
  app.announce(text);
  return "null";
}

std::string close_app(App& app, const Arguments&) {
  quorlin_close(app);
  return "null";
}

enum class Runs {
  OnMainThread,
  InStoreQueue,  // on the pool, one at a time, in the store queue's order
  SaveInStoreQueue,
  AsDialogTask,  // on a dialog task's own thread: the dialog's wait holds no worker
};

struct Command {
  std::string_view name;
  Runs runs;
  std::string (*body)(App&, const Arguments&);
};

// The system's command set. Synchronous commands answer inside the call;
// the others run as one task each on the shell's worker pool.
const std::array<Command, 12> kCommands{{
    {"quorlin_load", Runs::OnMainThread, &load},
    {"quorlin_copy", Runs::OnMainThread, &copy_text},
    {"quorlin_announce", Runs::OnMainThread, &announce},
    {"quorlin_close", Runs::OnMainThread, &close_app},
    {"quorlin_library_load", Runs::InStoreQueue, [](App& app, const Arguments&) { return cmd_library_load(app); }},
    {"quorlin_library_retry", Runs::InStoreQueue, [](App& app, const Arguments&) { return cmd_library_retry(app); }},
    {"quorlin_library_save", Runs::SaveInStoreQueue,
     [](App& app, const Arguments& a) {
       const Json& doc = a.value("doc");
       const Json& prefs = a.value("prefs");
       return cmd_library_save(app, doc, prefs);
     }},
    {"quorlin_save_prefs", Runs::SaveInStoreQueue, [](App& app, const Arguments& a) { return cmd_save_prefs(app, a.value("prefs")); }},
    {"quorlin_choose_folder", Runs::AsDialogTask, [](App& app, const Arguments&) { return cmd_choose_folder(app); }},
    {"quorlin_clear", Runs::InStoreQueue, [](App& app, const Arguments&) { return cmd_clear(app); }},
    {"quorlin_open_file", Runs::AsDialogTask, [](App& app, const Arguments&) { return cmd_open_file(app); }},
    {"quorlin_save_as", Runs::AsDialogTask,
     [](App& app, const Arguments& a) {
       std::string name = a.text("name");
       std::string content = a.text("content");
       return cmd_save_as(app, name, content);
     }},
}};

// Exact bytes only: no case folding, trimming or prefixes. The length is
// compared first, so most unknown names are refused without a byte compare.
const Command* find_command(std::string_view name) {
  for (const auto& command : kCommands)
    if (command.name.size() == name.size() && std::memcmp(command.name.data(), name.data(), name.size()) == 0)
      return &command;
  return nullptr;
}

// Runs a body and answers exactly once; no failure escapes into the loop.
void run(const Command& command, App& app, const Json& args, shell::Reply& reply) {
  try {
    reply.resolve(command.body(app, Arguments(command.name, args)));
  } catch (const std::exception& e) {
    reply.reject(e.what());
  } catch (...) {
    reply.reject("the command " + std::string(command.name) + " failed");
  }
}

}  // namespace

bool command_router(shell::App& app, shell::Call& call) {
  const Command* command = find_command(call.command);
  if (!command) return false;
  if (command->runs == Runs::OnMainThread) {
    run(*command, app, call.args, *call.reply);
    return true;
  }
  auto task = [command, &app, args = std::move(call.args), reply = call.reply] { run(*command, app, args, *reply); };
  switch (command->runs) {
    case Runs::InStoreQueue: store_queue().submit(app, StoreQueue::Kind::Other, std::move(task)); break;
    case Runs::SaveInStoreQueue: store_queue().submit(app, StoreQueue::Kind::Save, std::move(task)); break;
    case Runs::AsDialogTask: app.spawn_dialog_task(std::move(task)); break;
    case Runs::OnMainThread: break;  // answered above
  }
  return true;
}

}  // namespace host
