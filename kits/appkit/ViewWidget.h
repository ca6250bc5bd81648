#pragma once
// The toolkit widget behind a plain view: a container with its own (transparent) window whose children sit
// at the frames their views give, in AppKit's bottom-left coordinates; a child keeps its distance to the
// bottom edge when the container's height changes, as a view without autoresizing does. The container asks
// its view to draw (drawRect) before its children draw over it.

typedef struct _GtkWidget GtkWidget;

namespace appkit {

class View;

// A new container widget (floating reference) serving the given view.
GtkWidget* newViewWidget(View* view);
bool isViewWidget(GtkWidget* widget);
// Places child (already a child of container) again at its view's frame.
void relayoutViewWidget(GtkWidget* container);
// Called by a view going away: its widget no longer asks it to draw.
void forgetView(GtkWidget* widget);
// The view a widget was made for (any widget a View wraps), or null.
View* viewOfWidget(GtkWidget* widget);

}  // namespace appkit
