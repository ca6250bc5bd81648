/*
 * Paints a strip with its title through Cairo and Pango, and hands a press on it to the window
 * system as a window move. The close box is a member placed in the view tree by the constructor,
 * and its click runs the close action held at that moment.
 */
#include "plugin/MyTitleView1.h"

#include <cairo.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <cmath>

namespace plugin {

namespace {

constexpr double kStripGrey = 55 / 255.0;
constexpr double kCornerRadius = 4;
constexpr double kTextDrop = 4;  // the title sits this far below the strip's top

// Made once and kept: the title's font.
const PangoFontDescription* titleFont() {
  static PangoFontDescription* font = pango_font_description_from_string("Helvetica 12px");
  return font;
}

}  // namespace

MyTitleView1::MyTitleView1(const appkit::Rect& frame)
    : appkit::View(frame),
      windowTitle_("Quellane Tutorial"),
      closeBox_(appkit::Rect(frame.size.width - kHeight, 0, kHeight, kHeight)) {
  setName("MyTitleView1");
  closeBox_.setName("TitleCloseBox");
  closeBox_.setBordered(false);
  closeBox_.setTitle("\u2715");
  closeBox_.setTitleColor(0.85, 0.85, 0.85);
  closeBox_.setFontSize(11);
  // onClose_ is looked up at the click, so setCloseAction may come after construction or replace
  // an earlier action; with none set the click does nothing.
  closeBox_.setAction([this](appkit::Button&) {
    if (onClose_) onClose_();
  });
  addSubview(&closeBox_);
}

// Members are destroyed before the base class, so the box leaves the tree here, while it and the
// view are both still whole.
MyTitleView1::~MyTitleView1() { closeBox_.removeFromSuperview(); }

void MyTitleView1::setWindowTitle(const std::string& title) {
  windowTitle_ = title;
  setNeedsDisplay();
}

void MyTitleView1::drawRect(cairo_t* cr) {
  const appkit::Rect b = bounds();
  const double w = b.size.width, h = b.size.height;
  // Half of each side caps the radius, so the two arcs cannot overlap on a very small strip.
  const double r = std::min({kCornerRadius, w / 2, h / 2});
  cairo_new_path(cr);
  // Up from the lower left, round both upper corners and down again: Cairo joins the current point
  // to each arc's start with a straight line. The clip set from this path also holds for the title
  // drawn below.
  cairo_move_to(cr, 0, h);
  cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
  cairo_arc(cr, w - r, r, r, 3 * M_PI / 2, 2 * M_PI);
  cairo_line_to(cr, w, h);
  cairo_close_path(cr);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, kStripGrey, kStripGrey, kStripGrey);
  cairo_paint(cr);

  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_layout_set_font_description(layout, titleFont());
  pango_layout_set_text(layout, windowTitle_.c_str(), -1);
  pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  // Centred over the whole strip, clear of the close box on both sides.
  const double margin = kHeight + 4;
  // Pango counts in units of 1/PANGO_SCALE. A strip 300 wide has margins of 24 + 4 = 28 and leaves
  // 300 - 56 = 244 for the text. The floor of 0 matters because a negative width means no limit to
  // Pango, and the title would no longer be cut.
  pango_layout_set_width(layout, static_cast<int>(std::max(0.0, w - 2 * margin) * PANGO_SCALE));
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, margin, kTextDrop);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

void MyTitleView1::mouseDown(const appkit::Event&) {
  GtkWidget* top = gtk_widget_get_toplevel(widget());
  // For a widget that is in no window, GTK returns the topmost ancestor instead, so the type is
  // checked before the cast.
  if (!top || !GTK_IS_WINDOW(top)) return;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(top)));
  int x = 0, y = 0;
  // The move drag wants root window coordinates, which the pointer device gives directly.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(GTK_WINDOW(top), 1, x, y, gtk_get_current_event_time());
}

}  // namespace plugin
