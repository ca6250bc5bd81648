#include "kits/appkit/GLAreaPresenter.h"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

namespace appkit {

GLAreaPresenter::GLAreaPresenter(int width, int height)
    : GLPresenter(gtk_gl_area_new(), width, height), area_(GTK_GL_AREA(canvas())) {
  // The depth buffer stays (a client may turn the depth test on, as a 3-D projection does); what the toolkit
  // does with the depth test while it paints is undone before the next frame (see OpenGLView::lockContext).
  gtk_gl_area_set_has_depth_buffer(area_, TRUE);
  gtk_gl_area_set_auto_render(area_, FALSE);
  g_signal_connect(area_, "resize", G_CALLBACK(onResize), this);
  g_signal_connect(area_, "render", G_CALLBACK(onRender), this);
}

bool GLAreaPresenter::createContext(std::string* error) {
  if (GError* err = gtk_gl_area_get_error(area_)) {
    *error = err->message;
    return false;
  }
  return true;
}

bool GLAreaPresenter::hasContext() const {
  return gtk_gl_area_get_context(area_) != nullptr && gtk_gl_area_get_error(area_) == nullptr;
}

bool GLAreaPresenter::makeCurrent() {
  gtk_gl_area_make_current(area_);
  gtk_gl_area_attach_buffers(area_);
  GLint fb = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
  framebuffer_ = static_cast<unsigned>(fb);
  return true;
}

void GLAreaPresenter::makeContextCurrent() { gtk_gl_area_make_current(area_); }

bool GLAreaPresenter::isContextCurrent() const {
  return gdk_gl_context_get_current() == gtk_gl_area_get_context(area_);
}

void GLAreaPresenter::queuePaint() { gtk_widget_queue_draw(canvas()); }

void GLAreaPresenter::onResize(GtkGLArea*, int, int, void* self) { static_cast<GLAreaPresenter*>(self)->resized(); }

int GLAreaPresenter::onRender(GtkGLArea*, GdkGLContext*, void*) {
  // Frames come from the frame timer; the toolkit only shows the framebuffer as it stands.
  return TRUE;
}

}  // namespace appkit
