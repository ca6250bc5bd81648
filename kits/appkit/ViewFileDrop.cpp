/*
 * Makes a widget a target for dropped files and hands their local paths to a callback, whose
 * answer goes to gtk_drag_finish. The registration lasts as long as the object: the constructor
 * sets it up and the destructor takes it down.
 */
#include "kits/appkit/ViewFileDrop.h"

#include <gtk/gtk.h>

namespace appkit {

ViewFileDrop::ViewFileDrop(GtkWidget* widget, Handler handler) : widget_(widget), handler_(std::move(handler)) {
  g_object_ref(widget_);
  static GtkTargetEntry uriList = {const_cast<gchar*>("text/uri-list"), 0, 0};
  // With all defaults on, GTK highlights the widget, answers the motion and requests the data, so
  // only the arrival of the data is handled here.
  gtk_drag_dest_set(widget_, GTK_DEST_DEFAULT_ALL, &uriList, 1, GDK_ACTION_COPY);
  signal_ = g_signal_connect(widget_, "drag-data-received", G_CALLBACK(onReceived), this);
}

ViewFileDrop::~ViewFileDrop() {
  // The reference keeps the pointer valid, but a destroyed widget has already dropped its
  // handlers.
  if (g_signal_handler_is_connected(widget_, signal_)) g_signal_handler_disconnect(widget_, signal_);
  gtk_drag_dest_unset(widget_);
  g_object_unref(widget_);
}

std::vector<std::string> ViewFileDrop::pathsFromUriList(const std::string& uriList) {
  std::vector<std::string> paths;
  gchar** uris = g_uri_list_extract_uris(uriList.c_str());
  for (gchar** u = uris; u && *u; ++u) {
    // Gives null for a URI that names no file, such as a web link, which is then skipped.
    if (gchar* path = g_filename_from_uri(*u, nullptr, nullptr)) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  return paths;
}

void ViewFileDrop::onReceived(GtkWidget*, void* context, int, int, void* data, unsigned, unsigned time, void* self) {
  auto* drop = static_cast<ViewFileDrop*>(self);
  auto* selection = static_cast<GtkSelectionData*>(data);
  bool ok = false;
  if (gtk_selection_data_get_length(selection) >= 0) {
    const auto* bytes = reinterpret_cast<const char*>(gtk_selection_data_get_data(selection));
    const std::string text(bytes ? bytes : "", static_cast<size_t>(gtk_selection_data_get_length(selection)));
    // Without a handler the drop is refused.
    ok = drop->handler_ ? drop->handler_(pathsFromUriList(text)) : false;
  }
  gtk_drag_finish(static_cast<GdkDragContext*>(context), ok, FALSE, time);
}

}  // namespace appkit
