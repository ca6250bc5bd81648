#pragma once
// How the X server stacks toplevel windows: what shows in front where they overlap, also without a window
// manager.

#include <gtk/gtk.h>

namespace synth {

// Whether `upper`'s toplevel window is stacked above `lower`'s among the root window's children; false when
// either is not on screen.
bool stackedAbove(GtkWidget* upper, GtkWidget* lower);

}  // namespace synth
