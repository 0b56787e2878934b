// The application's build-time configuration: identity, the one window and
// its web view, the page security settings, the window icon and the page
// resource table. Constant data, nothing derived: the allow-list and the page
// API scripts come from the shell's own table of built-ins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace config {

struct Identity {
  std::string product_name;
  std::string package_name;
  std::string version;
  unsigned version_major = 0, version_minor = 0, version_patch = 0;
  std::string description;
  std::vector<std::string> authors;
  std::string identifier;  // reverse-domain; names the per-user folders
};

struct Icon {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

struct WindowConfig {
  std::string label;
  std::string page;  // a path inside the resource table
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool has_max_size = false;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true, shadow = true;
  bool fullscreen = false, maximized = false, transparent = false;
  bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false;
  bool content_protected = false, skip_taskbar = false;
  bool centered = false;
  bool file_drop_enabled = true;     // the shell takes file drops
  bool zoom_hotkeys_enabled = false;  // page zoom belongs to the native menu
  bool incognito = false;            // browser storage persists between runs
  bool javascript = true;
  bool link_previews = true;
  bool devtools = false;
};

struct Security {
  bool global_api = true;
  bool csp = false;  // no content security policy: the page is served as stored
  bool isolation = false;
  bool freeze_prototype = false;
  bool local_file_protocol = false;
  bool extra_headers = false;
};

// One resource of the page, stored Brotli-compressed.
struct Resource {
  std::string_view path;  // e.g. "/index.html"
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};
using ResourceTable = std::vector<Resource>;

struct AppContext {
  Identity identity;
  WindowConfig window;
  Security security;
  std::string script_hash;                // "'sha256-…'" of the served adapter
  std::vector<std::string> page_hashes;   // per-page hashes: none
  Icon icon;
  ResourceTable resources;
};

// Builds the context around one resource table and its adapter hash.
AppContext build_app_context(const ResourceTable& resources, std::string_view adapter_hash);

// The resource set linked into this executable (defined per resource set).
const ResourceTable& page_resource_table();
std::string_view page_adapter_hash();

}  // namespace config
