// Downloads the page starts (a link with a download name).
#pragma once

#include <webkit2/webkit2.h>

namespace shell::gtk {

// Saves each download in the download folder under its suggested name,
// never over an existing file.
void connect_downloads(WebKitWebContext* web_context);

}  // namespace shell::gtk
