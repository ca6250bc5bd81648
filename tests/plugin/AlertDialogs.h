#pragma once
// The alerts the plug-in shows, as a test finds them on screen.

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "tests/support/WaitFor.h"

namespace plugin_test {

// The texts ("message|informative text") of the message dialogs that are up; closes them.
inline std::vector<std::string> takeAlerts() {
  std::vector<std::string> texts;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next) {
    if (!GTK_IS_MESSAGE_DIALOG(l->data) || !gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
    gchar *text = nullptr, *secondary = nullptr;
    g_object_get(l->data, "text", &text, "secondary-text", &secondary, nullptr);
    texts.push_back(std::string(text ? text : "") + "|" + (secondary ? secondary : ""));
    g_free(text);
    g_free(secondary);
    gtk_dialog_response(GTK_DIALOG(l->data), 0);
  }
  g_list_free(tops);
  return texts;
}

// Waits until an alert is up, then takes every one that is (empty when none came within the bound).
inline std::vector<std::string> takeAlertsWhenShown() {
  std::vector<std::string> texts;
  testsupport::waitFor("an alert", [&] {
    texts = takeAlerts();
    return !texts.empty();
  });
  return texts;
}

}  // namespace plugin_test
