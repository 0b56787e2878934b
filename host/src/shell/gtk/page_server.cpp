#include "shell/gtk/page_server.h"

#include <libsoup/soup.h>

#include <string>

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

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<GtkApp*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto served = serve_resource(app->context_.resources, path ? path : "");
  if (!served) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", path ? path : "");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const auto size = static_cast<gint64>(served->body.size());
  GBytes* bytes = bytes_of(std::move(served->body));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", served->content_type.c_str());
  if (auto policy = content_security_policy(app->context_))
    soup_message_headers_replace(headers, "Content-Security-Policy", policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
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
