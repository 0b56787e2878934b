/*
 * Starts the host by handing app_main the shell's GTK builder, a page context factory and the menu
 * builder.
 */
#include "config/app_context.h"
#include "main/app_main.h"
#include "main/menu.h"
#include "shell/shell.h"

int main() {
  host::app_main(host::StartupHooks{
      &shell::gtk::make_builder,
      [] { return config::build_app_context(config::page_resource_table(), config::page_adapter_hash()); },
      &host::build_menu,
  });
}
