/*
 * Checks tooltip rectangles in two ways: first as a plain lookup table of keys, tags and
 * rectangles with no widget behind it, then on a mapped drawing area with the real pointer warped
 * about. The second test reads the outcome from GTK's own toplevel windows, so it needs a display
 * and waits for the toolkit to show or hide the tooltip.
 */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <string>

#include "kits/appkit/Application.h"
#include "kits/appkit/ToolTipAreas.h"
#include "tests/support/WaitFor.h"

using appkit::Application;
using appkit::Point;
using appkit::Rect;
using appkit::ToolTipAreas;

namespace {

TEST(ToolTipAreas, AKeyHoldsOneAreaAndOldTagsFallSilent) {
  ToolTipAreas tips(nullptr);
  tips.refresh(7, Rect(0, 0, 10, 10), "Brush", true);
  long first = tips.tagForKey(7);
  tips.refresh(7, Rect(20, 0, 10, 10), "Eraser", true);
  EXPECT_EQ(tips.count(), 1u);
  EXPECT_EQ(tips.textForTag(first), "");
  EXPECT_EQ(tips.textForTag(tips.tagForKey(7)), "Eraser");
  // (5, 5) lies only in the rectangle key 7 had first; the new one spans x 20 to 30.
  EXPECT_EQ(tips.textAt(Point{5, 5}), "");
  EXPECT_EQ(tips.textAt(Point{25, 5}), "Eraser");

  // Overlapping areas answer in key order.
  tips.refresh(3, Rect(20, 0, 5, 5), "Small", true);
  // (21, 1) lies in both rectangles, and key 3 wins over key 7 although it was added later; (28,
  // 8) is outside the 5 by 5 one.
  EXPECT_EQ(tips.textAt(Point{21, 1}), "Small");
  EXPECT_EQ(tips.textAt(Point{28, 8}), "Eraser");

  // Passing false drops the key's area, and tag 0 means the key has none. Key 3 stays, so
  // removeAll still has something to remove.
  tips.refresh(7, Rect(), "", false);
  EXPECT_EQ(tips.tagForKey(7), 0);
  EXPECT_EQ(tips.textAt(Point{28, 8}), "");
  tips.removeAll();
  EXPECT_EQ(tips.count(), 0u);
}

// The visible tooltip window showing text, if any.
std::string shownTooltip() {
  std::string text;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next) {
    GtkWindow* w = GTK_WINDOW(l->data);
    if (!gtk_widget_get_visible(GTK_WIDGET(w)) || gtk_window_get_type_hint(w) != GDK_WINDOW_TYPE_HINT_TOOLTIP)
      continue;
    // forall also visits internal children, which foreach would skip.
    gtk_container_forall(
        GTK_CONTAINER(w), +[](GtkWidget* child, gpointer data) {
          // The tooltip's label sits inside a box.
          if (GTK_IS_LABEL(child)) *static_cast<std::string*>(data) = gtk_label_get_text(GTK_LABEL(child));
          if (GTK_IS_CONTAINER(child))
            gtk_container_forall(
                GTK_CONTAINER(child), +[](GtkWidget* c, gpointer d) {
                  if (GTK_IS_LABEL(c)) *static_cast<std::string*>(d) = gtk_label_get_text(GTK_LABEL(c));
                },
                data);
        },
        &text);
  }
  // The list belongs to the caller, the windows in it do not.
  g_list_free(tops);
  return text;
}

TEST(ToolTipAreasWindow, ThePointerOverAnAreaShowsItsText) {
  ASSERT_TRUE(Application::shared().initialize()) << "needs a display";
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* area = gtk_drawing_area_new();
  gtk_widget_set_size_request(area, 200, 100);
  gtk_container_add(GTK_CONTAINER(window), area);
  gtk_widget_show_all(window);
  ASSERT_TRUE(Application::shared().runUntil([&] { return gtk_widget_get_mapped(area); },
      30 * testsupport::waitScale()));
  Application::shared().runFor(0.2);

  ToolTipAreas tips(area);
  // Bottom-left origin: the first area is the lower left quarter, the second the upper right one.
  tips.refresh(1, Rect(0, 0, 100, 50), "lower left", true);
  tips.refresh(2, Rect(100, 50, 100, 50), "upper right", true);

  gint ox = 0, oy = 0;
  gdk_window_get_origin(gtk_widget_get_window(area), &ox, &oy);
  GtkAllocation a;
  gtk_widget_get_allocation(area, &a);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  // Warps 3 pixels short and then onto the point, so the pointer also moves inside the area
  // instead of only arriving: hover(150, 25) goes by (147, 22).
  auto hover = [&](int x, int yFromTop) {
    gdk_device_warp(pointer, gdk_screen_get_default(), ox + a.x + x - 3, oy + a.y + yFromTop - 3);
    Application::shared().runFor(0.05);
    gdk_device_warp(pointer, gdk_screen_get_default(), ox + a.x + x, oy + a.y + yFromTop);
  };
  // 25 from the top of 100 is 75 from the bottom, within the second area's 50 to 100.
  hover(150, 25);
  EXPECT_TRUE(testsupport::waitFor("\"upper right\"", [](std::string& seen) { return (seen = shownTooltip()) == "upper right"; }));
  hover(50, 75);
  EXPECT_TRUE(testsupport::waitFor("\"lower left\"", [](std::string& seen) { return (seen = shownTooltip()) == "lower left"; }));
  // A removed area shows nothing any more.
  tips.refresh(1, Rect(), "", false);
  hover(60, 80);
  EXPECT_TRUE(testsupport::waitFor("no tooltip", [](std::string& seen) { return (seen = shownTooltip()).empty(); }));
  gtk_widget_destroy(window);
}

}  // namespace
