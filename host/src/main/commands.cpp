#include "main/commands.h"

#include "main/protocol.h"

namespace host {

bool command_router(shell::App& app, shell::Call& call) {
  if (call.command == "quorlin_close") {
    quorlin_close(app);
    call.reply->resolve("null");
    return true;
  }
  return false;
}

}  // namespace host
