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
    g_signal_connect(box_, "drag-begin", G_CALLBACK(onDragBegin), this);
    g_signal_connect(box_, "drag-end", G_CALLBACK(onDragEnd), this);
    gtk_widget_show_all(window_);
    appkit::Application::shared().runUntil([&] { return gtk_widget_get_mapped(box_); }, 30 * testsupport::waitScale());
    appkit::Application::shared().runFor(0.2);
  }
  ~FileDragSource() { gtk_widget_destroy(window_); }
  FileDragSource(const FileDragSource&) = delete;
  FileDragSource& operator=(const FileDragSource&) = delete;

  GtkWidget* widget() const { return box_; }

  // Drags from the source's middle to (x, y) of target (top-left origin) and drops there; returns once the
  // drag has ended at the source (the target took the drop or turned it down). Each stage waits for the
  // toolkit to have reached it: on a loaded machine a button released before the drag began, or before the
  // target answered the pointer's last position, is a click or a cancelled drag, not a drop.
  void dragTo(GtkWidget* target, int x, int y) {
    began_ = ended_ = false;
    context_ = nullptr;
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
    // Past the toolkit's drag threshold, the drag begins.
    moveTo(sx + (tx - sx) / steps, sy + (ty - sy) / steps);
    EXPECT_TRUE(testsupport::waitFor("the drag's start at the source", [&] { return began_; }, 60));
    for (int i = 2; i <= steps; ++i) moveTo(sx + (tx - sx) * i / steps, sy + (ty - sy) * i / steps);
    // The target's answer to the last position (an action it would take); one that turns the drag down gives
    // none, and the release below then ends the drag without a drop.
    testsupport::waitFor("the target's answer", [&] {
      return context_ && gdk_drag_context_get_selected_action(context_) != 0;
    }, 30);
    xtestLeftButton(false);
    EXPECT_TRUE(testsupport::waitFor("the drag's end at the source", [&] { return ended_; }, 60));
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

  static void onDragBegin(GtkWidget*, GdkDragContext* context, gpointer self) {
    auto* s = static_cast<FileDragSource*>(self);
    s->began_ = true;
    s->context_ = context;
  }
  static void onDragEnd(GtkWidget*, GdkDragContext*, gpointer self) {
    auto* s = static_cast<FileDragSource*>(self);
    s->ended_ = true;
    s->context_ = nullptr;
  }

  std::vector<std::string> paths_;
  bool began_ = false, ended_ = false;
  GdkDragContext* context_ = nullptr;  // the drag under way, from its start to its end
  GtkWidget* window_;
  GtkWidget* box_;
};

}  // namespace synth
