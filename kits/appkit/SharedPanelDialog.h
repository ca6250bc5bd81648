#pragma once
// What the shared chooser panels (colour, font) have in common: a GTK chooser dialog kept for the whole
// program, non-modal, hidden instead of destroyed when closed or answered.

#include <gtk/gtk.h>

namespace appkit {

// Whether panels can be shown (a display is open).
bool canShowPanels();
// Takes the new dialog as a shared panel; onChange runs with self on every notification of `signal`.
void keepAsSharedPanel(GtkWidget* dialog, const char* signal, GCallback onChange, void* self);

}  // namespace appkit
