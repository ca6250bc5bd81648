// Single instance of the program on the user's D-Bus: the GApplication side of appkit::Application.

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "kits/appkit/Application.h"

namespace appkit {

Application::Instance Application::registerInstance(const std::vector<std::string>& files, std::string* error) {
  if (gapp_) return g_application_get_is_remote(gapp_) ? Instance::HandedOver : Instance::Primary;
  // GtkApplication's start-up opens the display itself and ends the process when there is none.
  if (hasDisplay_) {
    gapp_ = G_APPLICATION(gtk_application_new(kApplicationId, G_APPLICATION_HANDLES_OPEN));
  } else {
    gapp_ = g_application_new(kApplicationId, G_APPLICATION_HANDLES_OPEN);
  }
  g_signal_connect(gapp_, "open", G_CALLBACK(+[](GApplication*, GFile** gfiles, gint n, gchar*, gpointer data) {
                     auto* self = static_cast<Application*>(data);
                     std::vector<std::string> paths;
                     for (gint i = 0; i < n; ++i) {
                       // Only local files can be opened; other locations are left out.
                       if (gchar* p = g_file_get_path(gfiles[i])) {
                         paths.emplace_back(p);
                         g_free(p);
                       }
                     }
                     if (paths.empty()) return;
                     if (self->openFiles_) {
                       self->openFiles_(paths);
                     } else {
                       self->launchFiles_.insert(self->launchFiles_.end(), paths.begin(), paths.end());
                     }
                   }),
                   this);
  g_signal_connect(gapp_, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                     auto* self = static_cast<Application*>(data);
                     if (self->activate_) self->activate_();
                   }),
                   this);

  // Without a user bus GLib registers locally and the program runs non-unique.
  GError* err = nullptr;
  if (!g_application_register(gapp_, nullptr, &err)) {
    if (error) *error = std::string("Cannot register the application: ") + (err ? err->message : "unknown error");
    if (err) g_error_free(err);
    g_object_unref(gapp_);
    gapp_ = nullptr;
    return Instance::Failed;
  }
  if (!g_application_get_is_remote(gapp_)) {
    // The process ends by terminate(), not when GApplication's use count drops.
    g_application_hold(gapp_);
    return Instance::Primary;
  }

  if (files.empty()) {
    g_application_activate(gapp_);
  } else {
    std::vector<GFile*> gfiles;
    for (const std::string& f : files) gfiles.push_back(g_file_new_for_commandline_arg(f.c_str()));
    g_application_open(gapp_, gfiles.data(), static_cast<gint>(gfiles.size()), "");
    for (GFile* g : gfiles) g_object_unref(g);
  }
  // The calls above are only queued; this process is about to exit.
  GDBusConnection* bus = g_application_get_dbus_connection(gapp_);
  if (bus) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  } else if ((bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr))) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
  }
  return Instance::HandedOver;
}

bool Application::isUnique() const {
  return gapp_ && !g_application_get_is_remote(gapp_) && g_application_get_dbus_connection(gapp_) != nullptr;
}

}  // namespace appkit
