/*
 * Builds GTK message dialogs from alert options and reports the answer as a button index. All
 * three ways of showing an alert first check for a display and fall back to a log line, then share
 * makeDialog. They differ in who ends the dialog: showAlert leaves it to the response handler,
 * runAlertModal destroys it after waiting, and AlertWindow keeps it until its own destructor runs.
 */
#include "kits/appkit/Alert.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "kits/appkit/Application.h"

namespace appkit {

namespace {

bool displayAvailable() {
  return Application::shared().hasDisplay() && gdk_display_get_default() != nullptr;
}

void logAlert(const AlertOptions& a) {
  fprintf(stderr, "Alert: %s%s%s\n", a.messageText.c_str(), a.informativeText.empty() ? "" : " - ",
          a.informativeText.c_str());
}

GtkWidget* makeDialog(const AlertOptions& a, GtkWindow* parent) {
  GtkMessageType type = a.style == AlertStyle::Critical        ? GTK_MESSAGE_ERROR
                        : a.style == AlertStyle::Informational ? GTK_MESSAGE_INFO
                                                               : GTK_MESSAGE_WARNING;
  // The text goes in as an argument to "%s", so a percent sign in a message is shown and not read
  // as a format.
  GtkWidget* dialog = gtk_message_dialog_new(parent, parent ? GTK_DIALOG_DESTROY_WITH_PARENT : GtkDialogFlags(0),
                                             type, GTK_BUTTONS_NONE, "%s", a.messageText.c_str());
  if (!a.informativeText.empty()) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", a.informativeText.c_str());
  }
  // The index doubles as the response id: three buttons answer 0, 1 and 2. GTK's own responses are
  // negative, so they cannot be mistaken for a button.
  for (size_t i = 0; i < a.buttons.size(); ++i) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), a.buttons[i].c_str(), static_cast<gint>(i));
  }
  // Keeps an empty button list from giving a dialog with nothing to press; this OK answers 0 as a
  // first button would.
  if (a.buttons.empty()) gtk_dialog_add_button(GTK_DIALOG(dialog), "OK", 0);
  // A free-standing alert leaves other windows usable; runAlertModal overrides this afterwards.
  gtk_window_set_modal(GTK_WINDOW(dialog), parent != nullptr);
  return dialog;
}

struct PendingAlert {
  std::function<void(int)> onEnd;
};

void onResponse(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingAlert*>(data);
  int index = response >= 0 ? response : -1;
  // The callback is moved out first because destroying the dialog frees the record that holds it.
  // It then runs last, with the dialog already gone.
  std::function<void(int)> onEnd = std::move(pending->onEnd);
  gtk_widget_destroy(GTK_WIDGET(dialog));  // frees pending
  if (onEnd) onEnd(index);
}

}  // namespace

void showAlert(const AlertOptions& alert, GtkWindow* parent, std::function<void(int)> onEnd) {
  if (!displayAvailable()) {
    logAlert(alert);
    return;
  }
  GtkWidget* dialog = makeDialog(alert, parent);
  // The record goes with the dialog: also when its parent window is destroyed before any answer.
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(onResponse), new PendingAlert{std::move(onEnd)},
      [](gpointer data, GClosure*) { delete static_cast<PendingAlert*>(data); }, GConnectFlags(0));
  gtk_widget_show_all(dialog);
}

int runAlertModal(const AlertOptions& alert, GtkWindow* parent) {
  if (!displayAvailable()) {
    logAlert(alert);
    return 0;
  }
  GtkWidget* dialog = makeDialog(alert, parent);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // Runs a nested main loop, so timers and other events are still handled while the caller waits,
  // and state it relies on may have changed on return.
  gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return response >= 0 ? response : -1;
}

// Its address is the data of both signal handlers, so it must not be freed before they are
// disconnected.
struct AlertWindow::Shown {
  GtkWidget* dialog = nullptr;  // referenced: it outlives a destroy from outside (a quit that closes every window)
  bool destroyed = false;
  std::function<void(int)> onEnd;
};

AlertWindow::AlertWindow(const AlertOptions& alert, std::function<void(int)> onEnd) {
  if (!displayAvailable()) {
    logAlert(alert);
    return;
  }
  shown_ = new Shown{makeDialog(alert, nullptr), false, std::move(onEnd)};
  g_object_ref(shown_->dialog);
  gtk_window_set_position(GTK_WINDOW(shown_->dialog), GTK_WIN_POS_CENTER);
  g_signal_connect(shown_->dialog, "destroy",
                   G_CALLBACK(+[](GtkWidget*, gpointer data) { static_cast<Shown*>(data)->destroyed = true; }), shown_);
  g_signal_connect(shown_->dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
                     auto* shown = static_cast<Shown*>(data);
                     std::function<void(int)> onEnd = std::move(shown->onEnd);
                     // A moved-from function has an unspecified value; clearing it makes sure that
                     // a second response calls nothing.
                     shown->onEnd = nullptr;
                     gtk_widget_hide(GTK_WIDGET(dialog));
                     // Uses locals only, since onEnd may delete the AlertWindow and with it shown.
                     // Closing the window gives GTK_RESPONSE_DELETE_EVENT, -4, which is passed on
                     // as -1.
                     if (onEnd) onEnd(response >= 0 ? response : -1);
                   }),
                   shown_);
  gtk_widget_show_all(shown_->dialog);
}

AlertWindow::~AlertWindow() {
  if (!shown_) return;
  // Disconnecting comes first so that neither handler can run on the record once it is deleted.
  // The dialog is destroyed only if nothing else has done so, and our reference is dropped last
  // because it keeps the pointer valid until then.
  g_signal_handlers_disconnect_by_data(shown_->dialog, shown_);
  if (!shown_->destroyed) gtk_widget_destroy(shown_->dialog);
  g_object_unref(shown_->dialog);
  delete shown_;
}

void AlertWindow::setInformativeText(const std::string& text) {
  // Does nothing when the alert was only logged. "%s" lets a progress text such as "50%" through
  // unchanged.
  if (shown_) gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(shown_->dialog), "%s", text.c_str());
}

}  // namespace appkit
