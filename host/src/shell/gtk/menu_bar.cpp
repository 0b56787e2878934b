/*
 * Builds the menu bar's submenus from a Menu description and routes item activations. Each item
 * gets an ItemAction naming the app and the item, freed with its signal connection; on_activate
 * dispatches by kind to the menu-event handlers, the about box, an exit request, a window close or
 * a WebKit editing command. Standard items take default titles and accelerators unless the
 * description gives its own. A closing of the bar that no activation follows is reported to the
 * menu-event handlers as an empty id, once a queued check finds no item was chosen.
 */
#include "shell/gtk/menu_bar.h"

#include <string>
#include <utility>

#include "shell/accelerator.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/main_loop.h"

namespace shell::gtk {
namespace {

// Holds its own copy of the item, so the description need not outlive the menu.
struct ItemAction {
  GtkApp* app;
  MenuItem item;
};

// Primary maps to Control; no other modifier is carried over.
GdkModifierType modifiers_of(const Accelerator& acc) {
  unsigned mods = 0;
  if (acc.modifiers & Accelerator::Primary) mods |= GDK_CONTROL_MASK;
  if (acc.modifiers & Accelerator::Shift) mods |= GDK_SHIFT_MASK;
  if (acc.modifiers & Accelerator::Alt) mods |= GDK_MOD1_MASK;
  return GdkModifierType(mods);
}

void add_accelerator(GtkAccelGroup* group, GtkWidget* item, const Accelerator& acc) {
  const GdkModifierType mods = modifiers_of(acc);
  // Only the main key is GTK_ACCEL_VISIBLE, so the menu shows one shortcut; extra keys share its
  // modifiers and activate the item without being shown. A key name GDK does not know becomes
  // GDK_KEY_VoidSymbol.
  gtk_widget_add_accelerator(item, "activate", group, gdk_keyval_from_name(acc.key.c_str()), mods,
                             GTK_ACCEL_VISIBLE);
  for (const auto& extra : acc.extra_keys)
    gtk_widget_add_accelerator(item, "activate", group, gdk_keyval_from_name(extra.c_str()), mods,
                               GtkAccelFlags(0));
}

void show_about(GtkApp& app) {
  const auto& id = app.context_.identity;
  GtkWidget* about = gtk_about_dialog_new();
  gtk_about_dialog_set_program_name(GTK_ABOUT_DIALOG(about), id.product_name.c_str());
  gtk_about_dialog_set_version(GTK_ABOUT_DIALOG(about), id.version.c_str());
  gtk_about_dialog_set_comments(GTK_ABOUT_DIALOG(about), id.description.c_str());
  // A logo only when the main window has an icon.
  if (GdkPixbuf* icon = gtk_window_get_icon(app.window_.gtk_window()))
    gtk_about_dialog_set_logo(GTK_ABOUT_DIALOG(about), icon);
  gtk_window_set_transient_for(GTK_WINDOW(about), app.window_.gtk_window());
  gtk_window_set_modal(GTK_WINDOW(about), TRUE);
  // Any response, the close button or Escape, destroys the box.
  g_signal_connect(about, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(about);
}

void tell_menu_events(GtkApp& app, const std::string& id) {
  for (auto& handler : app.handlers_.menu_events) {
    // Each handler runs even when an earlier one threw.
    try {
      handler(app, id);
    } catch (...) {  // a handler's failure must not unwind into GTK
    }
  }
}

// The menu bar closes before its chosen item is activated; only a closing
// that no item follows is told, once the activation would have come.
void on_menubar_deactivate(GtkMenuShell*, gpointer data) {
  auto* app = static_cast<GtkApp*>(data);
  // An item's activation clears this before the queued check below runs.
  app->menu_closing_ = true;
  // Queued Later so the check comes after any activation that follows the closing.
  run_on_main(
      [app] {
        // An item was chosen in between: its own id has been told, so the closing is not.
        if (!app->menu_closing_) return;
        app->menu_closing_ = false;
        // The empty id tells the handlers the menu closed with nothing chosen.
        tell_menu_events(*app, "");
      },
      When::Later);
}

void on_activate(GtkMenuItem*, gpointer data) {
  auto* action = static_cast<ItemAction*>(data);
  GtkApp& app = *action->app;
  // Keeps the pending closing check from reporting an empty id for this choice.
  app.menu_closing_ = false;
  WebKitWebView* view = app.window_.view_;
  auto edit = [&](const char* command) {
    // With no web view the editing commands do nothing.
    if (view) webkit_web_view_execute_editing_command(view, command);
  };
  switch (action->item.kind) {
    case MenuItem::Kind::Own: tell_menu_events(app, action->item.id); break;
    case MenuItem::Kind::About: show_about(app); break;
    // Quit raises an exit request without a code.
    case MenuItem::Kind::Quit: run_on_main([&app] { app.raise_exit(std::nullopt, false); }, When::Later); break;
    case MenuItem::Kind::CloseWindow:
      // gtk_window_close goes through the window's normal close request, as the title bar's button
      // does.
      if (app.window_.window_) gtk_window_close(app.window_.gtk_window());
      break;
    case MenuItem::Kind::Undo: edit(WEBKIT_EDITING_COMMAND_UNDO); break;
    case MenuItem::Kind::Redo: edit(WEBKIT_EDITING_COMMAND_REDO); break;
    case MenuItem::Kind::Cut: edit(WEBKIT_EDITING_COMMAND_CUT); break;
    case MenuItem::Kind::Copy: edit(WEBKIT_EDITING_COMMAND_COPY); break;
    case MenuItem::Kind::Paste: edit(WEBKIT_EDITING_COMMAND_PASTE); break;
    case MenuItem::Kind::SelectAll: edit(WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
    case MenuItem::Kind::Separator: break;
  }
}

// The default title and accelerator of a standard item.
std::pair<std::string, std::string> standard_item(MenuItem::Kind kind, const std::string& product) {
  switch (kind) {
    case MenuItem::Kind::About: return {"About " + product, ""};
    case MenuItem::Kind::Quit: return {"Quit " + product, "CmdOrCtrl+Q"};
    case MenuItem::Kind::CloseWindow: return {"Close Window", "CmdOrCtrl+W"};
    case MenuItem::Kind::Undo: return {"Undo", "CmdOrCtrl+Z"};
    case MenuItem::Kind::Redo: return {"Redo", "CmdOrCtrl+Shift+Z"};
    case MenuItem::Kind::Cut: return {"Cut", "CmdOrCtrl+X"};
    case MenuItem::Kind::Copy: return {"Copy", "CmdOrCtrl+C"};
    case MenuItem::Kind::Paste: return {"Paste", "CmdOrCtrl+V"};
    case MenuItem::Kind::SelectAll: return {"Select All", "CmdOrCtrl+A"};
    // Own items and separators have no defaults.
    default: return {"", ""};
  }
}

}  // namespace

void install_menu(GtkApp& app, const Menu& menu) {
  // Needs menubar_ and accel_ already made, so it runs after the window is created.
  g_signal_connect(app.menubar_, "deactivate", G_CALLBACK(&on_menubar_deactivate), &app);
  for (const auto& sub : menu.submenus) {
    GtkWidget* top = gtk_menu_item_new_with_label(sub.title.c_str());
    GtkWidget* list = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(list), app.accel_);
    for (const auto& item : sub.items) {
      GtkWidget* widget;
      if (item.kind == MenuItem::Kind::Separator) {
        widget = gtk_separator_menu_item_new();
      } else {
        auto [default_text, default_accel] = standard_item(item.kind, app.context_.identity.product_name);
        // Example: a Quit item with empty text and accelerator in a product named Foo reads Quit
        // Foo with CmdOrCtrl+Q.
        const std::string& text = item.text.empty() ? default_text : item.text;
        const std::string& accel_text = item.accelerator.empty() ? default_accel : item.accelerator;
        widget = gtk_menu_item_new_with_label(text.c_str());
        // An accelerator that does not parse leaves the item without a shortcut.
        if (auto acc = parse_accelerator(accel_text)) add_accelerator(app.accel_, widget, *acc);
        auto* action = new ItemAction{&app, item};
        // The destroy notify deletes the ItemAction when the connection goes, with the widget.
        g_signal_connect_data(widget, "activate", G_CALLBACK(&on_activate), action,
                              [](gpointer p, GClosure*) { delete static_cast<ItemAction*>(p); }, GConnectFlags(0));
      }
      // Separators take the enabled flag too.
      gtk_widget_set_sensitive(widget, item.enabled);
      gtk_menu_shell_append(GTK_MENU_SHELL(list), widget);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), list);
    // A disabled submenu greys its title in the bar.
    gtk_widget_set_sensitive(top, sub.enabled);
    gtk_menu_shell_append(GTK_MENU_SHELL(app.menubar_), top);
  }
}

}  // namespace shell::gtk
