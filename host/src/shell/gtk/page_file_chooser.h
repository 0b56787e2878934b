// The chooser of the page's file inputs, in place of WebKit's own.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace shell::gtk {

class GtkApp;

// What the page is handed for a chosen path: the path itself when it is a
// regular file (after links); else a path of the same name that fails at
// once when read. Reading a FIFO, a socket or a device can wait for good
// (a FIFO until something writes into it) and hold every later read of the
// page behind it; so the page's own failure to read it is its answer.
std::string page_readable_path(const std::string& chosen);

void connect_page_file_chooser(GtkApp& app, WebKitWebView* view);

}  // namespace shell::gtk
