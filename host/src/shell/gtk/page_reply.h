// One page call's answer over WebKit's script message reply.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>

#include "shell/shell.h"

namespace shell::gtk {

// Carried back to the main loop before it reaches the web view, where the
// reply and its script context were created. Unanswered at its end, it
// answers a failure, so the page's promise never hangs.
class PageReply : public Reply {
 public:
  PageReply(WebKitScriptMessageReply* reply, JSCContext* context);
  ~PageReply() override;
  void resolve(std::string json_text) override;
  void reject(std::string message) override;

 private:
  void send(std::string envelope);
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
};

}  // namespace shell::gtk
