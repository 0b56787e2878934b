/*
 * Answers a page call at most once: resolve, reject or, failing both, the destructor each claim
 * the answer through the atomic flag, and only the first claim sends.
 */
#include "shell/gtk/page_reply.h"

#include "shell/bridge.h"
#include "shell/gtk/main_loop.h"

namespace shell::gtk {

PageReply::PageReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

PageReply::~PageReply() {
  if (!answered_.exchange(true)) send(error_envelope("the command ended without an answer"));
}

void PageReply::resolve(std::string json_text) {
  if (!answered_.exchange(true)) send(ok_envelope(json_text));
}

void PageReply::reject(std::string message) {
  if (!answered_.exchange(true)) send(error_envelope(message));
}

void PageReply::send(std::string envelope) {
  WebKitScriptMessageReply* reply = reply_;
  JSCContext* context = context_;
  // The task returns the value on the main loop, then drops the reply and context references taken
  // in the constructor.
  run_on_main([reply, context, envelope = std::move(envelope)] {
    JSCValue* value = jsc_value_new_string(context, envelope.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  });
}

}  // namespace shell::gtk
