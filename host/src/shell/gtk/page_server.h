// Serving the page: the application's scheme answered from the resource
// table, and the page itself handed to the web view in one piece.
#pragma once

#include <webkit2/webkit2.h>

namespace shell::gtk {

class GtkApp;

inline constexpr const char* kScheme = "quorlin";
inline constexpr const char* kOrigin = "quorlin://app/";

// Registers the scheme on the web context and as secure with its security manager.
void register_scheme(GtkApp& app, WebKitWebContext* web_context);

// Loads the context's page; throws BuildError when it is not in the table.
void load_page(GtkApp& app);

}  // namespace shell::gtk
