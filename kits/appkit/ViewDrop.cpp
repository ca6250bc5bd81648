// Files dropped on a view (the stand-in for registerForDraggedTypes: with file names).
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "kits/appkit/UriList.h"
#include "kits/appkit/View.h"

namespace appkit {

namespace {

constexpr guint kUriListInfo = 1;

// The local paths of the dropped uri-list.
std::vector<std::string> pathsOf(GtkSelectionData* data) {
  // The length is negative when the source could not supply the data. It is tested before the cast
  // to size_t, which would turn -1 into a huge size.
  const gint length = gtk_selection_data_get_length(data);
  const auto* bytes = reinterpret_cast<const char*>(gtk_selection_data_get_data(data));
  if (length <= 0 || !bytes) return {};
  return pathsFromUriList(std::string(bytes, static_cast<size_t>(length)));
}

// GTK repeats this signal while the pointer moves. A yes from draggingEntered is kept on the
// widget and not asked for again until the drag leaves or drops; after a no, the view is asked
// again on the next motion.
gboolean onDragMotion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  auto* view = static_cast<View*>(data);
  auto* entered = static_cast<bool*>(g_object_get_data(G_OBJECT(widget), "appkit-drag-entered"));
  if (!entered || !*entered) {
    bool ok = view->draggingEntered();
    // The widget owns the flag and deletes it when it is replaced or cleared.
    g_object_set_data_full(G_OBJECT(widget), "appkit-drag-entered", new bool(ok),
                           [](gpointer p) { delete static_cast<bool*>(p); });
    // Storing the new flag freed the old one, so the pointer is read again.
    entered = static_cast<bool*>(g_object_get_data(G_OBJECT(widget), "appkit-drag-entered"));
  }
  // An action of 0 tells the source that a drop here would be refused.
  gdk_drag_status(context, *entered ? GDK_ACTION_COPY : static_cast<GdkDragAction>(0), time);
  return TRUE;
}

// GTK also sends this just before a drop, so draggingExited is called then as well.
void onDragLeave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
  g_object_set_data(G_OBJECT(widget), "appkit-drag-entered", nullptr);
  static_cast<View*>(data)->draggingExited();
}

// Only asks for the data. It arrives later in onDataReceived, which ends the drag; TRUE tells GTK
// that the drop is being handled.
gboolean onDragDrop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
  GdkAtom uriList = gdk_atom_intern_static_string("text/uri-list");
  gtk_drag_get_data(widget, context, uriList, time);
  return TRUE;
}

void onDataReceived(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                    guint time, gpointer self) {
  auto* view = static_cast<View*>(self);
  g_object_set_data(G_OBJECT(widget), "appkit-drag-entered", nullptr);
  // A drag this view started itself is taken and goes no further.
  GtkWidget* source = gtk_drag_get_source_widget(context);
  // The source is null when the drag comes from another program. A drag begun in a subview's
  // widget counts as this view's own.
  if (source && (source == widget || gtk_widget_is_ancestor(source, widget))) {
    gtk_drag_finish(context, TRUE, FALSE, time);
    return;
  }
  const std::vector<std::string> paths = pathsOf(data);
  // A drop without local paths is refused without asking the view.
  const bool ok = !paths.empty() && view->performFileDrop(paths);
  gtk_drag_finish(context, ok ? TRUE : FALSE, FALSE, time);
}

}  // namespace

void View::registerForDraggedFiles() {
  // A second registration would connect the handlers twice and run performFileDrop twice for each
  // drop.
  if (dropRegistered_) return;
  dropRegistered_ = true;
  static const GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, kUriListInfo}};
  // No default behaviour is requested, so the four handlers below must answer motion, ask for the
  // data and finish the drag themselves.
  gtk_drag_dest_set(widget_, static_cast<GtkDestDefaults>(0), targets, 1, GDK_ACTION_COPY);
  g_signal_connect(widget_, "drag-motion", G_CALLBACK(onDragMotion), this);
  g_signal_connect(widget_, "drag-leave", G_CALLBACK(onDragLeave), this);
  g_signal_connect(widget_, "drag-drop", G_CALLBACK(onDragDrop), this);
  g_signal_connect(widget_, "drag-data-received", G_CALLBACK(onDataReceived), this);
}

}  // namespace appkit
