#pragma once
// A holder of a name on a test's bus that is not the program and keeps every question put to it unanswered,
// as a stopped or stuck process does. Its questions wait in a main context of its own, which only asked() and
// release() run: whatever loop the test runs, none is ever answered.

#include <gio/gio.h>

#include <string>
#include <vector>

namespace testsupport {

class SilentNameHolder {
 public:
  // Connects to the bus at busAddress, offers objectPath's org.gtk.Actions (what a start asks a holder first)
  // and asks for name, never queued.
  SilentNameHolder(const std::string& busAddress, const char* name, const char* objectPath) {
    questions_ = g_main_context_new();
    GError* error = nullptr;
    connection_ = g_dbus_connection_new_for_address_sync(
        busAddress.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    node_ = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.gtk.Actions'><method name='DescribeAll'>"
        "<arg type='a{s(bgav)}' direction='out'/></method></interface></node>",
        nullptr);
    if (connection_ != nullptr) {
      static const GDBusInterfaceVTable kNeverAnswers = {
          +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
              GDBusMethodInvocation* invocation, gpointer data) {
            static_cast<std::vector<GDBusMethodInvocation*>*>(data)->push_back(invocation);
          },
          nullptr, nullptr, {}};
      // The calls go to the context that is the thread's default as the object is registered.
      g_main_context_push_thread_default(questions_);
      object_ = g_dbus_connection_register_object(connection_, objectPath, node_->interfaces[0], &kNeverAnswers,
                                                  &unanswered_, nullptr, &error);
      g_main_context_pop_thread_default(questions_);
    }
    if (object_ != 0) {
      GVariant* answer = g_dbus_connection_call_sync(
          connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", name, 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
      if (answer != nullptr) {
        g_variant_get(answer, "(u)", &reply_);
        g_variant_unref(answer);
      }
    }
    if (error != nullptr) {
      error_ = error->message;
      g_error_free(error);
    }
  }
  ~SilentNameHolder() {
    release();
    g_dbus_node_info_unref(node_);
    g_main_context_unref(questions_);
  }
  SilentNameHolder(const SilentNameHolder&) = delete;
  SilentNameHolder& operator=(const SilentNameHolder&) = delete;

  // The bus's reply to the request for the name (1: it is held now), 0 when there was none; error() says why.
  guint32 reply() const { return reply_; }
  const std::string& error() const { return error_; }

  // Whether anyone has asked it anything yet.
  bool asked() {
    while (g_main_context_iteration(questions_, FALSE)) {
    }
    return !unanswered_.empty();
  }

  // Lets the name go with the connection; the questions are dropped unanswered.
  void release() {
    if (connection_ == nullptr) return;
    asked();
    if (object_ != 0) g_dbus_connection_unregister_object(connection_, object_);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    // Questions still queued are answered by the connection itself now: the object is gone.
    while (g_main_context_iteration(questions_, FALSE)) {
    }
    for (GDBusMethodInvocation* invocation : unanswered_) g_object_unref(invocation);
    unanswered_.clear();
    g_object_unref(connection_);
    connection_ = nullptr;
  }

 private:
  GMainContext* questions_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  guint object_ = 0;
  guint32 reply_ = 0;
  std::string error_;
  std::vector<GDBusMethodInvocation*> unanswered_;
};

}  // namespace testsupport
