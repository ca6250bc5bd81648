#pragma once
// The program's windows as a user finds them in a program test (the program started in the test's process by
// app::run): widgets by name, label or kind, menus chosen as a click chooses them, alerts and file dialogs
// answered, and the pixels a widget shows.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "kits/appkit/Application.h"
#include "tests/app/AppTestSupport.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/kits/appkit/ScreenShotMat.h"
#include "tests/support/WaitFor.h"

namespace programtest {

inline void collect(GtkWidget* w, const std::function<bool(GtkWidget*)>& match, std::vector<GtkWidget*>* out) {
  if (match(w)) out->push_back(w);
  if (GTK_IS_CONTAINER(w)) {
    struct Ctx {
      const std::function<bool(GtkWidget*)>* match;
      std::vector<GtkWidget*>* out;
    } ctx{&match, out};
    gtk_container_forall(
        GTK_CONTAINER(w),
        [](GtkWidget* child, gpointer data) {
          auto* c = static_cast<Ctx*>(data);
          collect(child, *c->match, c->out);
        },
        &ctx);
  }
}

// The first widget under root that matches (depth first), or null.
inline GtkWidget* find(GtkWidget* root, const std::function<bool(GtkWidget*)>& match) {
  std::vector<GtkWidget*> found;
  if (root) collect(root, match, &found);
  return found.empty() ? nullptr : found.front();
}

inline GtkWidget* named(GtkWidget* root, const char* name) {
  return find(root, [name](GtkWidget* w) { return std::string(gtk_widget_get_name(w)) == name && gtk_widget_get_mapped(w); });
}

// The shown top-level windows of a kind.
inline std::vector<GtkWidget*> shownToplevels(GType type) {
  std::vector<GtkWidget*> shown;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next)
    if (G_TYPE_CHECK_INSTANCE_TYPE(l->data, type) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
      shown.push_back(GTK_WIDGET(l->data));
  g_list_free(tops);
  return shown;
}

// The program's main window: the shown top level that holds the menu bar.
inline GtkWidget* mainWindow() {
  for (GtkWidget* w : shownToplevels(GTK_TYPE_WINDOW))
    if (find(w, [](GtkWidget* c) { return GTK_IS_MENU_BAR(c); })) return w;
  return nullptr;
}

// Waits for the program's main window and its scribble view, as a program test begins.
inline bool waitForScribbleView(GtkWidget** window, GtkWidget** scribble) {
  return testsupport::waitFor("the main window", [&] { return (*window = mainWindow()) != nullptr; },
                              testsupport::kProgramSeconds) &&
         testsupport::waitFor("the scribble view",
                              [&] { return (*scribble = named(*window, "ScribbleView")) != nullptr; },
                              testsupport::kProgramSeconds);
}

inline std::string labelOf(GtkWidget* item) {
  const char* l = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
  return l ? l : "";
}

// Chooses menu → item from the main window's menu bar, as a click on them does.
inline bool chooseMenuItem(const std::string& menu, const std::string& item) {
  GtkWidget* bar = find(mainWindow(), [](GtkWidget* c) { return GTK_IS_MENU_BAR(c); });
  GtkWidget* top = find(bar, [&](GtkWidget* c) { return GTK_IS_MENU_ITEM(c) && labelOf(c) == menu; });
  GtkWidget* sub = top ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(top)) : nullptr;
  GtkWidget* entry = find(sub, [&](GtkWidget* c) { return GTK_IS_MENU_ITEM(c) && labelOf(c) == item; });
  if (!entry || !gtk_widget_is_sensitive(entry)) return false;
  gtk_menu_item_activate(GTK_MENU_ITEM(entry));
  return true;
}

// Quits as the user does, with Quellane › Quit Quellane; ends the main loop when the menu cannot be reached.
inline void quitProgram() {
  if (!chooseMenuItem("Quellane", "Quit Quellane")) appkit::Application::shared().terminate();
}

inline std::string headline(GtkWidget* dialog) { return apptest::alertHeadline(dialog); }

inline GtkWidget* shownAlert() {
  auto shown = shownToplevels(GTK_TYPE_MESSAGE_DIALOG);
  return shown.empty() ? nullptr : shown.back();
}

// The alert's button with that label, or null.
inline GtkWidget* buttonLabelled(GtkWidget* alert, const std::string& label) {
  return find(alert, [&](GtkWidget* c) {
    return GTK_IS_BUTTON(c) && gtk_button_get_label(GTK_BUTTON(c)) && label == gtk_button_get_label(GTK_BUTTON(c));
  });
}

// Clicks the alert's button with that label; false when there is none.
inline bool press(GtkWidget* alert, const std::string& label) {
  GtkWidget* button = buttonLabelled(alert, label);
  if (!button) return false;
  gtk_button_clicked(GTK_BUTTON(button));
  return true;
}

// Presses a button of the next alert shown within the time (stretched as the test support's bounds are), also
// one run modally by the call the test makes meanwhile.
inline void pressWhenShown(const std::string& label, double seconds) {
  struct Pending {
    std::string label;
    gint64 until;
  };
  auto* pending =
      new Pending{label, g_get_monotonic_time() + static_cast<gint64>(seconds * testsupport::waitScale() * 1e6)};
  g_timeout_add(
      100,
      [](gpointer data) -> gboolean {
        auto* p = static_cast<Pending*>(data);
        GtkWidget* alert = shownAlert();
        if ((alert && press(alert, p->label)) || g_get_monotonic_time() > p->until) {
          delete p;
          return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
      },
      pending);
}

// Runs the main loop until `done` holds, within the time stretched as the test support's bounds are.
inline bool runUntil(const std::function<bool()>& done, double seconds) {
  return appkit::Application::shared().runUntil(done, seconds * testsupport::waitScale());
}
inline void runFor(double seconds) { appkit::Application::shared().runFor(seconds); }

inline GtkWidget* shownFileChooser() {
  auto shown = shownToplevels(GTK_TYPE_FILE_CHOOSER_DIALOG);
  return shown.empty() ? nullptr : shown.back();
}

inline std::string owned(gchar* s) {
  std::string r = s ? s : "";
  g_free(s);
  return r;
}

// Clicks the file dialog's accept button (Open, Save) until the dialog closes: it checks the file on its own time
// before it answers, and a click it let pass is given again, as a user would. Not while an alert it showed (a
// file to replace) waits for an answer. `beforeClick` may put right what the dialog changed on its own meanwhile.
// The panel's owner may destroy the dialog once it has answered: it is watched through a weak pointer.
inline void acceptUntilClosed(GtkWidget* dialog, const std::function<void()>& beforeClick = {}) {
  GtkWidget* watched = dialog;
  g_object_add_weak_pointer(G_OBJECT(watched), reinterpret_cast<gpointer*>(&watched));
  const auto closed = [&] { return !watched || !gtk_widget_get_visible(watched); };
  GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  runUntil([&] {
    if (!closed() && !shownAlert()) {
      if (beforeClick) beforeClick();
      gtk_button_clicked(GTK_BUTTON(accept));
    }
    return runUntil(closed, 3);
  }, 30);
  if (!closed()) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    ADD_FAILURE() << "the file dialog stays up, in " << owned(gtk_file_chooser_get_current_folder(chooser))
                  << " with the file " << owned(gtk_file_chooser_get_filename(chooser));
  }
  if (watched) g_object_remove_weak_pointer(G_OBJECT(watched), reinterpret_cast<gpointer*>(&watched));
}

// Goes to the folder in the save dialog, types the name once the folder is shown, and clicks its Save button.
inline void saveInDialog(GtkWidget* dialog, const std::string& folder, const std::string& name) {
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  EXPECT_TRUE(runUntil([&] { return owned(gtk_file_chooser_get_current_folder(chooser)) == folder; }, 30));
  runFor(0.3);  // the folder's files are listed
  gtk_file_chooser_set_current_name(chooser, name.c_str());
  EXPECT_TRUE(runUntil([&] { return owned(gtk_file_chooser_get_current_name(chooser)) == name; }, 30));
  // The name field has the focus, as after typing into it (with the file list focused, Save would go by the
  // list's selection).
  GtkWidget* field = find(dialog, [&](GtkWidget* w) {
    return GTK_IS_ENTRY(w) && gtk_widget_get_mapped(w) && name == gtk_entry_get_text(GTK_ENTRY(w));
  });
  ASSERT_NE(field, nullptr) << "the name field";
  gtk_widget_grab_focus(field);
  runFor(0.1);
  // A focused name field completes the name from the folder's files once the folder is listed ("folder" to
  // "folder.qvdb/", a folder that Save then opens): what the toolkit added is taken back before each click, as a
  // user deletes it.
  acceptUntilClosed(dialog, [&] {
    if (owned(gtk_file_chooser_get_current_folder(chooser)) != folder) {
      gtk_file_chooser_set_current_folder(chooser, folder.c_str());
      runUntil([&] { return owned(gtk_file_chooser_get_current_folder(chooser)) == folder; }, 30);
    }
    if (name != gtk_entry_get_text(GTK_ENTRY(field))) {
      gtk_entry_set_text(GTK_ENTRY(field), name.c_str());
      gtk_editable_set_position(GTK_EDITABLE(field), -1);
    }
  });
}

// Picks the file in the open dialog; the chooser takes it once it has listed the folder.
inline ::testing::AssertionResult chooseInDialog(GtkWidget* dialog, const std::string& path) {
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  if (!gtk_file_chooser_select_filename(chooser, path.c_str()))
    return ::testing::AssertionFailure() << "the panel refused to pick " << path;
  return testsupport::waitFor("the file chosen in the panel", [&](std::string& seen) {
    seen = owned(gtk_file_chooser_get_filename(chooser));
    return seen == path;
  });
}

// Picks the file in the open dialog and clicks its Open button (again, as a user would, until the dialog closes).
inline void openInDialog(GtkWidget* dialog, const std::string& path) {
  ASSERT_TRUE(chooseInDialog(dialog, path));
  acceptUntilClosed(dialog);
}

// Types the path into the open dialog's location field, as Ctrl+L and typing do (past the dialog's filter), and
// clicks Open until the dialog closes.
inline void typeIntoOpenDialog(GtkWidget* dialog, const std::string& path) {
  GtkWidget* chooser = find(dialog, [](GtkWidget* w) { return GTK_IS_FILE_CHOOSER_WIDGET(w); });
  ASSERT_NE(chooser, nullptr);
  g_signal_emit_by_name(chooser, "location-popup", path.c_str());
  GtkWidget* field = nullptr;
  ASSERT_TRUE(testsupport::waitFor("the path in the panel's location field", [&] {
    field = find(dialog, [&](GtkWidget* w) {
      return GTK_IS_ENTRY(w) && gtk_widget_get_mapped(w) && path == gtk_entry_get_text(GTK_ENTRY(w));
    });
    return field != nullptr;
  }));
  acceptUntilClosed(dialog);
}

inline cv::Mat pixelsOf(GtkWidget* widget) { return synth::pixelsOf(synth::ScreenShot(widget)); }

// Where the photo lies in a view's pixels: the box of its strongly red or blue pixels.
inline cv::Rect photoRectIn(const cv::Mat& rgba) {
  cv::Mat mask(rgba.size(), CV_8U, cv::Scalar(0));
  for (int y = 0; y < rgba.rows; ++y)
    for (int x = 0; x < rgba.cols; ++x) {
      const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
      mask.at<uchar>(y, x) = std::abs(int(p[0]) - int(p[2])) > 60 ? 255 : 0;
    }
  return cv::boundingRect(mask);
}

}  // namespace programtest
