/*
 * Sends every download the web context starts to the user's download folder: each new download
 * gets a decide-destination handler that picks a free name there and sets it as the destination,
 * with overwriting refused.
 */
#include "shell/gtk/downloads.h"

#include <filesystem>
#include <string>

namespace shell::gtk {
namespace {

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  const std::filesystem::path folder = dir ? dir : std::filesystem::path(g_get_home_dir()) / "Downloads";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::string name =
      std::filesystem::path(suggested && *suggested ? suggested : "download").filename().string();
  // filename() drops any folders in the suggestion; an empty name or one of only dots falls back
  // to download.
  if (name.empty() || name == "." || name == "..") name = "download";
  const auto stem = std::filesystem::path(name).stem().string();
  const auto ext = std::filesystem::path(name).extension().string();
  std::filesystem::path target = folder / name;
  // Example: with report.pdf taken it tries report (1).pdf, then report (2).pdf, until one is
  // absent; an error from exists also ends the loop.
  for (int n = 1; std::filesystem::exists(target, ec); ++n)
    target = folder / (stem + " (" + std::to_string(n) + ")" + ext);
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, target.c_str());
  // TRUE tells WebKit the destination is decided here.
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(&on_decide_destination), nullptr);
}

}  // namespace

void connect_downloads(WebKitWebContext* web_context) {
  g_signal_connect(web_context, "download-started", G_CALLBACK(&on_download_started), nullptr);
}

}  // namespace shell::gtk
