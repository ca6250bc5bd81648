#include "kits/appkit/SharedPanelDialog.h"

#include "kits/appkit/Application.h"

namespace appkit {

namespace {
void hideOnResponse(GtkDialog* dialog, gint, gpointer) { gtk_widget_hide(GTK_WIDGET(dialog)); }
}  // namespace

bool canShowPanels() { return Application::shared().hasDisplay() && gdk_display_get_default() != nullptr; }

void keepAsSharedPanel(GtkWidget* dialog, const char* signal, GCallback onChange, void* self) {
  // The panel lives as long as the program; closing it only hides it, as a Mac panel does.
  g_object_ref_sink(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), FALSE);
  g_signal_connect(dialog, signal, onChange, self);
  g_signal_connect(dialog, "response", G_CALLBACK(hideOnResponse), nullptr);
  g_signal_connect(dialog, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
}

}  // namespace appkit
