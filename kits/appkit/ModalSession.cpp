// Modal windows: a nested main loop on the default context, so timers and main-thread tasks keep running.
#include <gtk/gtk.h>

#include "kits/appkit/Application.h"
#include "kits/appkit/Window.h"

namespace appkit {

int Application::runModalForWindow(Window& window, bool showNow) {
  if (terminating_) return 0;  // the program is ending: nothing would end this run
  GtkWindow* w = window.gtkWindow();
  Window* main = Window::mainWindow();
  if (main && main != &window) gtk_window_set_transient_for(w, main->gtkWindow());
  gtk_window_set_modal(w, TRUE);
  if (showNow) {
    showModalWindow(window);
  } else {
    // The grab a modal window takes when shown, taken already; showing it later keeps this one. The toolkit
    // grabs for a window that exists on the display: it is made there now, and mapped when shown.
    gtk_widget_realize(GTK_WIDGET(w));
    gtk_grab_add(GTK_WIDGET(w));
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  modalLoops_.push_back(loop);
  modalCode_ = 0;
  g_main_loop_run(loop);
  modalLoops_.pop_back();
  g_main_loop_unref(loop);
  // A window closed before it was ever shown still holds the grab taken for it.
  if (gtk_widget_has_grab(GTK_WIDGET(w)) && !gtk_widget_get_visible(GTK_WIDGET(w))) gtk_grab_remove(GTK_WIDGET(w));
  gtk_window_set_modal(w, FALSE);
  return modalCode_;
}

void Application::showModalWindow(Window& window) {
  // Shown without becoming the main window: the program's main window stays what it was.
  gtk_widget_show_all(GTK_WIDGET(window.gtkWindow()));
  gtk_window_present(window.gtkWindow());
}

void Application::stopModal(int code) {
  if (modalLoops_.empty()) return;
  modalCode_ = code;
  g_main_loop_quit(modalLoops_.back());
}

}  // namespace appkit
