#include "shell/gtk/script_dialogs.h"

#include <gtk/gtk.h>

#include <string>

#include "shell/gtk/gtk_app.h"

namespace shell::gtk {
namespace {

// One open question: WebKit's dialog, kept until the writer answers, and the
// prompt's text field.
struct Question {
  WebKitScriptDialog* dialog;
  PageDialogs* page_dialogs;
  GtkWidget* entry = nullptr;
};

void finish(Question* question, GtkWidget* window) {
  webkit_script_dialog_close(question->dialog);
  webkit_script_dialog_unref(question->dialog);
  delete question;
  gtk_widget_destroy(window);
}

void on_response(GtkDialog* window, gint response, gpointer data) {
  auto* question = static_cast<Question*>(data);
  WebKitScriptDialog* dialog = question->dialog;
  // Escape and the window's close answer DELETE_EVENT: both are a Cancel.
  const bool ok = response == GTK_RESPONSE_OK;
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT: break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM: webkit_script_dialog_confirm_set_confirmed(dialog, ok); break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // Left unset, the page's prompt answers null.
      if (ok) webkit_script_dialog_prompt_set_text(dialog, gtk_entry_get_text(GTK_ENTRY(question->entry)));
      break;
  }
  question->page_dialogs->answered(window);
  finish(question, GTK_WIDGET(window));
}

// Answered later, from the dialog's response: the page's script waits in its
// own process meanwhile, and the window goes on drawing and answering.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* app = static_cast<GtkApp*>(data);
  const auto type = webkit_script_dialog_get_dialog_type(dialog);
  std::string message = webkit_script_dialog_get_message(dialog) ? webkit_script_dialog_get_message(dialog) : "";
  if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM && message.empty()) message = "Leave this page?";

  GtkWidget* window =
      gtk_message_dialog_new(app->window_.gtk_window(),
                             static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(window), app->context_.identity.product_name.c_str());
  auto* question = new Question{webkit_script_dialog_ref(dialog), &app->page_dialogs_};
  switch (type) {
    case WEBKIT_SCRIPT_DIALOG_ALERT: gtk_dialog_add_button(GTK_DIALOG(window), "_OK", GTK_RESPONSE_OK); break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      gtk_dialog_add_buttons(GTK_DIALOG(window), "_Stay", GTK_RESPONSE_CANCEL, "_Leave", GTK_RESPONSE_OK, nullptr);
      break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      gtk_dialog_add_buttons(GTK_DIALOG(window), "_Cancel", GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
      break;
  }
  gtk_dialog_set_default_response(GTK_DIALOG(window), GTK_RESPONSE_OK);
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    question->entry = gtk_entry_new();
    const char* initial = webkit_script_dialog_prompt_get_default_text(dialog);
    gtk_entry_set_text(GTK_ENTRY(question->entry), initial ? initial : "");
    // Room for a long article title without scrolling the field at once.
    gtk_entry_set_width_chars(GTK_ENTRY(question->entry), 40);
    // Return in the field answers OK, as it does in the browser's own prompt.
    gtk_entry_set_activates_default(GTK_ENTRY(question->entry), TRUE);
    gtk_box_pack_end(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(window))), question->entry, FALSE,
                     FALSE, 0);
  }
  g_signal_connect(window, "response", G_CALLBACK(&on_response), question);
  gtk_widget_show_all(window);
  if (question->entry) gtk_widget_grab_focus(question->entry);
  // A question of a page whose process ended goes with it: nothing is left
  // to take the answer, and being modal it would hold the window.
  app->page_dialogs_.opened(window, [window, question] {
    g_signal_handlers_disconnect_by_data(window, question);
    finish(question, window);
  });
  return TRUE;
}

}  // namespace

void connect_script_dialogs(GtkApp& app, WebKitWebView* view) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(&on_script_dialog), &app);
}

}  // namespace shell::gtk
