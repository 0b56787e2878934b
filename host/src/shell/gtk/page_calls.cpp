/*
 * Answers each page call that WebKit delivers to the script message handler named quorlin, through
 * a shared PageReply. A call is checked for the view's current address first, then its message is
 * turned into JSON text and parsed against the per-run key. A command with the built-in prefix
 * goes to call_builtin and any other goes to the host's command handler; an exception thrown on
 * the way becomes a rejection of that call.
 */
#include "shell/gtk/page_calls.h"

#include <memory>
#include <string>

#include "shell/bridge.h"
#include "shell/builtins.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/page_reply.h"
#include "shell/gtk/page_server.h"
#include "shell/permissions.h"

namespace shell::gtk {
namespace {

// The message as JSON text: a string is taken as it is, any other value is serialised.
std::optional<std::string> message_text(JSCValue* value) {
  // A string is assumed to hold JSON already, so the page's string '{"a":1}' and its object {a:1}
  // give the same text.
  char* s = jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
  if (!s) return std::nullopt;
  std::string text = s;
  g_free(s);
  return text;
}

void handle(GtkApp& app, JSCValue* value, const ReplyPtr& reply) {
  const char* current = app.window_.view_ ? webkit_web_view_get_uri(app.window_.view_) : nullptr;
  // The address is read when the call is handled: with no view, or a view on any other address,
  // the call is rejected before its message is read.
  const bool local = current && std::string(current).rfind(kOrigin, 0) == 0;
  if (!local) return reply->reject("page calls are accepted only from the application's own page");
  auto text = message_text(value);
  if (!text) return reply->reject("invalid page call: the message is not JSON");
  auto parsed = parse_page_message(*text, app.key_);
  if (auto* error = std::get_if<std::string>(&parsed)) return reply->reject(*error);
  auto& call = std::get<ParsedCall>(parsed);
  // The prefix is cut off before lookup, and the window is passed only once it has a GTK window.
  if (call.command.rfind(kBuiltinPrefix, 0) == 0) {
    BuiltinEnv env{app.context_, app, app.window_.window_ ? &app.window_ : nullptr};
    call_builtin(env, std::string_view(call.command).substr(kBuiltinPrefix.size()), call.args, reply,
                 CallOrigin{app.window_.label_, local});
    return;
  }
  Call c{call.command, std::move(call.args), reply};
  // A missing handler, or one that returns false, leaves the command unclaimed and rejects it by
  // name.
  if (!app.handlers_.command || !app.handlers_.command(app, c)) reply->reject("Command " + call.command + " not found");
}

gboolean on_page_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* raw, gpointer data) {
  auto* app = static_cast<GtkApp*>(data);
  auto reply = std::make_shared<PageReply>(raw, jsc_value_get_context(value));
  // Nothing the page sends may unwind into the main loop.
  try {
    handle(*app, value, reply);
  } catch (const std::exception& e) {
    reply->reject(e.what());
  } catch (...) {
    reply->reject("the page call failed");
  }
  return TRUE;
}

}  // namespace

void connect_page_calls(GtkApp& app, WebKitUserContentManager* content) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "quorlin", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::quorlin", G_CALLBACK(&on_page_call), &app);
}

}  // namespace shell::gtk
