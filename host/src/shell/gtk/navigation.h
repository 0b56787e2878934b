// What the web view may load and open: its own page only. Navigations away,
// new windows and file drops open nothing; every request outside the
// application's scheme, data: and blob: is refused by a content filter.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace shell::gtk {

class GtkApp;

void connect_navigation(GtkApp& app, WebKitWebView* view);

// Compiles the request filter into `store_dir` and adds it to `content`.
// Throws BuildError when it cannot be compiled: the page never runs unfiltered.
void install_request_filter(WebKitUserContentManager* content, const std::string& store_dir);

}  // namespace shell::gtk
