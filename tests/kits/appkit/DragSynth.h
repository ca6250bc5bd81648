#pragma once
// A real drag and drop under the X server: the pointer is moved and its button pressed through the XTEST
// extension, so the toolkit runs its whole drag protocol between a source widget and the drop target.

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "kits/appkit/Application.h"
#include "tests/support/WaitFor.h"

namespace synth {

// The pointer through XTEST (DragSynth.cpp, apart from here: X11's names clash with ours): moves to a root
// point, or presses or releases the left button.
void xtestMoveTo(int rootX, int rootY);
void xtestLeftButton(bool press);

// A window with a drag source offering the given files as a uri-list.
class FileDragSource {
 public:
  explicit FileDragSource(std::vector<std::string> paths) : paths_(std::move(paths)) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 80, 80);
    gtk_window_move(GTK_WINDOW(window_), 0, 0);
    box_ = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window_), box_);
    static const GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
    gtk_drag_source_set(box_, GDK_BUTTON1_MASK, targets, 1, GDK_ACTION_COPY);
    g_signal_connect(box_, "drag-data-get", G_CALLBACK(onDataGet), this);
    g_signal_connect(box_, "drag-end", G_CALLBACK(onDragEnd), this);
    gtk_widget_show_all(window_);
    appkit::Application::shared().runUntil([&] { return gtk_widget_get_mapped(box_); }, 5);
    appkit::Application::shared().runFor(0.2);
  }
  ~FileDragSource() { gtk_widget_destroy(window_); }
  FileDragSource(const FileDragSource&) = delete;
  FileDragSource& operator=(const FileDragSource&) = delete;

  GtkWidget* widget() const { return box_; }

  // Drags from the source's middle to (x, y) of target (top-left origin) and drops there; returns once the
  // drag has ended at the source (the target took the drop or turned it down).
  void dragTo(GtkWidget* target, int x, int y) {
    ended_ = false;
    auto& app = appkit::Application::shared();
    int sx = 0, sy = 0, tx = 0, ty = 0;
    rootOf(box_, 40, 40, &sx, &sy);
    rootOf(target, x, y, &tx, &ty);
    auto moveTo = [&](int rx, int ry) {
      xtestMoveTo(rx, ry);
      app.runFor(0.05);
    };
    moveTo(sx, sy);
    xtestLeftButton(true);
    app.runFor(0.1);
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) moveTo(sx + (tx - sx) * i / steps, sy + (ty - sy) * i / steps);
    app.runFor(0.2);
    xtestLeftButton(false);
    EXPECT_TRUE(testsupport::waitFor("the drag's end at the source", [&] { return ended_; }));
  }

 private:
  static void rootOf(GtkWidget* w, int x, int y, int* rx, int* ry) {
    GtkWidget* top = gtk_widget_get_toplevel(w);
    int wx = 0, wy = 0, ox = 0, oy = 0;
    gtk_widget_translate_coordinates(w, top, x, y, &wx, &wy);
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    *rx = ox + wx;
    *ry = oy + wy;
  }
  static void onDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer self) {
    auto* s = static_cast<FileDragSource*>(self);
    std::vector<gchar*> uris;
    for (const std::string& p : s->paths_) uris.push_back(g_filename_to_uri(p.c_str(), nullptr, nullptr));
    uris.push_back(nullptr);
    gtk_selection_data_set_uris(data, uris.data());
    for (gchar* u : uris) g_free(u);
  }

  static void onDragEnd(GtkWidget*, GdkDragContext*, gpointer self) { static_cast<FileDragSource*>(self)->ended_ = true; }

  std::vector<std::string> paths_;
  bool ended_ = false;
  GtkWidget* window_;
  GtkWidget* box_;
};

}  // namespace synth
