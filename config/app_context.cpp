#include "config/app_context.h"

#include <algorithm>
#include <set>

#include "shell/builtin_table.h"

namespace config {
namespace {

// The shell's permission manifests, read from its table of built-ins: one
// per group (every command, and the default set), then the core bundle of
// the built-in groups' defaults.
std::vector<PermissionManifest> manifests() {
  std::vector<PermissionManifest> m;
  PermissionManifest core{"core", {}, {}};
  for (const auto& group : shell::builtin_groups()) {
    PermissionManifest pm{std::string(group.name), {}, {}};
    for (const auto& b : shell::builtins()) {
      if (b.group != group.name) continue;
      pm.commands.emplace_back(b.command);
      if (b.granted == shell::Granted::ByDefault) pm.defaults.emplace_back(b.command);
    }
    if (!group.service) core.defaults.push_back(pm.group);
    m.push_back(std::move(pm));
  }
  m.push_back(std::move(core));
  return m;
}

// The grants: the core bundle's defaults plus the single grants.
std::vector<Grant> resolve_allow_list(const std::vector<PermissionManifest>& m) {
  auto find = [&](const std::string& g) -> const PermissionManifest& {
    return *std::find_if(m.begin(), m.end(), [&](const auto& pm) { return pm.group == g; });
  };
  std::vector<std::string> commands;
  for (const auto& group : find("core").defaults)
    for (const auto& c : find(group).defaults) commands.push_back(group + "." + c);
  for (const auto& b : shell::builtins())
    if (b.granted == shell::Granted::Single) commands.push_back(b.name());
  std::vector<Grant> grants;
  std::set<std::string> seen;
  for (auto& c : commands)
    if (seen.insert(c).second) grants.push_back(Grant{c, {"main"}, {}, true});
  return grants;
}

// 32x32 RGBA: a rounded tile with a pen stroke, drawn from arithmetic so
// nothing is read from disk.
Icon make_icon() {
  Icon icon{32, 32, std::vector<std::uint8_t>(32 * 32 * 4)};
  for (unsigned y = 0; y < 32; ++y) {
    for (unsigned x = 0; x < 32; ++x) {
      std::uint8_t* px = &icon.rgba[(y * 32 + x) * 4];
      const int cx = x < 4 ? 4 - x : (x > 27 ? x - 27 : 0);
      const int cy = y < 4 ? 4 - y : (y > 27 ? y - 27 : 0);
      const bool inside = cx * cx + cy * cy <= 16;
      const bool stroke = (x >= 9 && x <= 22 && (y == 10 || y == 11 || y == 15 || y == 16)) ||
                          (x >= 9 && x <= 17 && (y == 20 || y == 21));
      px[0] = stroke ? 250 : 38;
      px[1] = stroke ? 250 : 84;
      px[2] = stroke ? 245 : 124;
      px[3] = inside ? 255 : 0;
    }
  }
  return icon;
}

}  // namespace

std::vector<std::string> page_api_scripts();  // page_api_scripts.cpp

AppContext build_app_context(const ResourceTable& resources, std::string_view adapter_hash) {
  AppContext ctx;
  ctx.identity = Identity{"quorlin", "quorlin", "1.2.1", 1, 2, 1,
                          "quorlin \u2014 offline article writing with Clear and Essay profiles", {}, "app.quorlin.writer"};
  WindowConfig& w = ctx.window;
  w.label = "main";
  w.page = "index.html";
  w.title = "quorlin";
  w.width = 1180;
  w.height = 760;
  w.min_width = 360;
  w.min_height = 480;
  ctx.script_hash = std::string(adapter_hash);
  ctx.page_scripts = page_api_scripts();
  ctx.icon = make_icon();
  ctx.manifests = manifests();
  ctx.allow_list = resolve_allow_list(ctx.manifests);
  ctx.resources = resources;
  return ctx;
}

}  // namespace config
