// The page's blocking questions (alert, confirm, prompt, and the question
// before leaving the page) as dialogs of the application's own, modal to its
// window. WebKit's own draws them inside the view, titled by the page's
// address, which means nothing to a writer.
#pragma once

#include <webkit2/webkit2.h>

namespace shell::gtk {

class GtkApp;

void connect_script_dialogs(GtkApp& app, WebKitWebView* view);

}  // namespace shell::gtk
