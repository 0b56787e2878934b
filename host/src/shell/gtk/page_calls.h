// Page calls over the script message handler: the origin and the per-run
// key checked first, then built-ins (through the allow-list) or the host's
// command handler.
#pragma once

#include <webkit2/webkit2.h>

namespace shell::gtk {

class GtkApp;

void connect_page_calls(GtkApp& app, WebKitUserContentManager* content);

}  // namespace shell::gtk
