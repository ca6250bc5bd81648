// Single instance of the program on the user's D-Bus: the GApplication side of appkit::Application.

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdio>

#include "kits/appkit/Application.h"

namespace appkit {

namespace {

constexpr int kReleaseTimeoutMs = 1000;

}  // namespace

bool Application::registerOnBus(int flags, std::string* error) {
  // GtkApplication's start-up opens the display itself and ends the process when there is none.
  const auto gflags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_OPEN | flags);
  if (hasDisplay_) {
    gapp_ = G_APPLICATION(gtk_application_new(kApplicationId, gflags));
  } else {
    gapp_ = g_application_new(kApplicationId, gflags);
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
  if (g_application_register(gapp_, nullptr, &err)) return true;
  if (error) *error = std::string("Cannot register the application: ") + (err ? err->message : "unknown error");
  if (err) g_error_free(err);
  g_object_unref(gapp_);
  gapp_ = nullptr;
  return false;
}

Application::Instance Application::registerInstance(const std::vector<std::string>& files, std::string* error) {
  if (gapp_) return g_application_get_is_remote(gapp_) ? Instance::HandedOver : Instance::Primary;
  // The name's holder did not answer: it was quitting (it lets the name go as its main loop ends, but one busy
  // ending can be asked before that) and has gone, or is about to. Asked again, the name is free or held by
  // a start that answers; failing that, this start runs on its own rather than not at all.
  std::string why;
  if (!registerOnBus(G_APPLICATION_DEFAULT_FLAGS, &why) && !registerOnBus(G_APPLICATION_DEFAULT_FLAGS, &why)) {
    std::fprintf(stderr, "quellane: %s; this start runs on its own.\n", why.c_str());
    handOverFailed_ = true;
    if (!registerOnBus(G_APPLICATION_NON_UNIQUE, error)) return Instance::Failed;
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

void Application::releaseInstance() {
  if (!isUnique()) return;
  // GApplication keeps the name until the process ends; a later start must find it free at once.
  GDBusConnection* bus = g_application_get_dbus_connection(gapp_);
  GVariant* answer = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "ReleaseName",
                                                 g_variant_new("(s)", kApplicationId), G_VARIANT_TYPE("(u)"),
                                                 G_DBUS_CALL_FLAGS_NONE, kReleaseTimeoutMs, nullptr, nullptr);
  if (answer) g_variant_unref(answer);
  released_ = true;
}

bool Application::isUnique() const {
  return gapp_ && !released_ && !g_application_get_is_remote(gapp_) &&
         !(g_application_get_flags(gapp_) & G_APPLICATION_NON_UNIQUE) && g_application_get_dbus_connection(gapp_) != nullptr;
}

}  // namespace appkit
