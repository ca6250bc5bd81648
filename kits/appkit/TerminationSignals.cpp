/*
 * Keeps one replaceable handler and installs the GLib signal sources on the first call only, so a
 * later call does not double the reports.
 */
#include "kits/appkit/TerminationSignals.h"

#include <glib-unix.h>
#include <signal.h>

namespace appkit {

namespace {

std::function<void(int)>& signalHandler() {
  static std::function<void(int)> handler;
  return handler;
}

gboolean onSignal(gpointer data) {
  const int signum = GPOINTER_TO_INT(data);
  if (signalHandler()) signalHandler()(signum);
  // Keeps the source installed, so a repeated signal is reported too.
  return G_SOURCE_CONTINUE;
}

}  // namespace

void onTerminationSignal(std::function<void(int)> handler) {
  static bool installed = false;
  signalHandler() = std::move(handler);
  if (installed) return;
  installed = true;
  for (int signum : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signum, onSignal, GINT_TO_POINTER(signum));
}

}  // namespace appkit
