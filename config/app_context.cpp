/*
 * Builds the fixed application context: identity, the main window's size and limits, the adapter
 * script hash and the given resource table, with a 32x32 icon computed pixel by pixel. Security
 * keeps its defaults, since nothing here sets it.
 */
#include "config/app_context.h"

namespace config {
namespace {

// 32x32 RGBA: a rounded tile with a pen stroke, drawn from arithmetic so
// nothing is read from disk.
Icon make_icon() {
  Icon icon{32, 32, std::vector<std::uint8_t>(32 * 32 * 4)};
  for (unsigned y = 0; y < 32; ++y) {
    for (unsigned x = 0; x < 32; ++x) {
      std::uint8_t* px = &icon.rgba[(y * 32 + x) * 4];
      // How far the pixel lies outside the 4-pixel inset on each axis; x=0,y=0 gives cx=cy=4 and
      // 32 > 16, a transparent corner, while x=2,y=2 gives 8 <= 16, opaque.
      const int cx = x < 4 ? 4 - x : (x > 27 ? x - 27 : 0);
      const int cy = y < 4 ? 4 - y : (y > 27 ? y - 27 : 0);
      const bool inside = cx * cx + cy * cy <= 16;
      // Three bars, each two rows tall: two across columns 9-22, one across 9-17.
      const bool stroke = (x >= 9 && x <= 22 && (y == 10 || y == 11 || y == 15 || y == 16)) ||
                          (x >= 9 && x <= 17 && (y == 20 || y == 21));
      px[0] = stroke ? 250 : 38;
      px[1] = stroke ? 250 : 84;
      px[2] = stroke ? 245 : 124;
      // Only alpha shapes the tile; colour is set on transparent pixels too.
      px[3] = inside ? 255 : 0;
    }
  }
  return icon;
}

}  // namespace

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
  ctx.icon = make_icon();
  ctx.resources = resources;
  return ctx;
}

}  // namespace config
