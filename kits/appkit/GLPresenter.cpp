/*
 * Sets up the canvas widget that a presenter shows its frames in, and measures it in device
 * pixels.
 */
#include "kits/appkit/GLPresenter.h"

#include <gtk/gtk.h>

namespace appkit {

GLPresenter::GLPresenter(GtkWidget* canvas, int width, int height) : canvas_(canvas) {
  gtk_widget_set_size_request(canvas, width, height);
  gtk_widget_set_hexpand(canvas, TRUE);
  gtk_widget_set_vexpand(canvas, TRUE);
}

// Drops the handlers connected with this object as their data, so a canvas that lives longer
// cannot call into a destroyed presenter.
GLPresenter::~GLPresenter() { g_signal_handlers_disconnect_by_data(canvas_, this); }

int GLPresenter::scaleFactor() const { return gtk_widget_get_scale_factor(canvas_); }

// The allocation is in points: 400 at scale factor 2 gives 800 pixels.
int GLPresenter::pixelWidth() const { return gtk_widget_get_allocated_width(canvas_) * scaleFactor(); }

int GLPresenter::pixelHeight() const { return gtk_widget_get_allocated_height(canvas_) * scaleFactor(); }

}  // namespace appkit
