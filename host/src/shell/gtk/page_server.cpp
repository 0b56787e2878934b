#include "shell/gtk/page_server.h"

#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "shell/gtk/gtk_app.h"
#include "shell/page_policy.h"
#include "shell/resources.h"

namespace shell::gtk {
namespace {

GBytes* bytes_of(std::string body) {
  auto* owned = new std::string(std::move(body));
  return g_bytes_new_with_free_func(owned->data(), owned->size(),
                                    [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
}

// A request answered once its resource is decoded.
struct Answer {
  WebKitURISchemeRequest* request;
  std::string path;
  std::optional<ServedResource> served;
  std::optional<std::string> policy;
};

gboolean finish_request(gpointer data) {
  std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
  WebKitURISchemeRequest* request = answer->request;
  if (!answer->served) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", answer->path.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    g_object_unref(request);
    return G_SOURCE_REMOVE;
  }
  auto& served = *answer->served;
  const auto size = static_cast<gint64>(served.body.size());
  GBytes* bytes = bytes_of(std::move(served.body));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_content_type(response, served.content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", served.content_type.c_str());
  if (answer->policy) soup_message_headers_replace(headers, "Content-Security-Policy", answer->policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
  g_object_unref(request);
  return G_SOURCE_REMOVE;
}

// Decoding runs on a thread of its own: the proofreader worker's script is
// some 21 MB, a tenth of a second and more of decoding that would otherwise
// hold the window's thread, and the keys typed meanwhile, just as the writer
// starts. The answer is given on the main thread.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<GtkApp*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto answer = std::make_unique<Answer>(Answer{WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), path ? path : "",
                                                std::nullopt, content_security_policy(app->context_)});
  // A copy of the table (a few views of the linked data), so the thread holds
  // nothing of the application's.
  config::ResourceTable table = app->context_.resources;
  try {
    std::thread([table, answer = answer.get()]() {
      answer->served = serve_resource(table, answer->path);
      g_idle_add_full(G_PRIORITY_DEFAULT, finish_request, answer, nullptr);
    }).detach();
    answer.release();
  } catch (const std::system_error&) {
    // No thread to be had: decode here rather than fail the page.
    answer->served = serve_resource(table, answer->path);
    finish_request(answer.release());
  }
}

}  // namespace

void register_scheme(GtkApp& app, WebKitWebContext* web_context) {
  webkit_web_context_register_uri_scheme(web_context, kScheme, &on_scheme_request, &app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

// In one piece: a huge inline script streamed through the scheme in small
// chunks parses in quadratic time.
void load_page(GtkApp& app) {
  auto served = serve_resource(app.context_.resources, app.context_.window.page);
  if (!served) throw BuildError("the page \"" + app.context_.window.page + "\" is not in the resource table");
  // A page loaded from bytes carries no headers: a policy goes into its head.
  if (auto policy = content_security_policy(app.context_)) served->body = with_policy_meta(served->body, *policy);
  GBytes* bytes = bytes_of(std::move(served->body));
  app.own_load_pending_ = true;
  const std::string uri = std::string(kOrigin) + served->path.substr(1);
  webkit_web_view_load_bytes(app.window_.view_, bytes, "text/html", "UTF-8", uri.c_str());
  g_bytes_unref(bytes);
}

}  // namespace shell::gtk
