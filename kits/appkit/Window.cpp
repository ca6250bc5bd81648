#include "kits/appkit/Window.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <algorithm>

#include "kits/appkit/KeyCodes.h"
#include "kits/appkit/Menu.h"
#include "kits/appkit/Screen.h"
#include "kits/appkit/View.h"

namespace appkit {

namespace {
Window* g_mainWindow = nullptr;
// Marks a widget that takes the keys it handles before the key equivalents.
const char* const kKeysFirst = "appkit-keys-first";
}

Window* Window::mainWindow() { return g_mainWindow; }

Window::Window(const Rect& contentRect, unsigned style, const std::string& title)
    : window_(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))), box_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)) {
  g_object_ref_sink(window_);
  gtk_container_add(GTK_CONTAINER(window_), box_);
  gtk_widget_show(box_);
  gtk_window_set_title(window_, title.c_str());
  gtk_window_set_decorated(window_, (style & kWindowTitled) != 0);
  gtk_window_set_deletable(window_, (style & kWindowClosable) != 0);
  gtk_window_set_resizable(window_, (style & kWindowResizable) != 0);
  gtk_window_set_default_size(window_, static_cast<int>(contentRect.size.width),
                              static_cast<int>(contentRect.size.height));
  const double top = screenSpaceHeight() - (contentRect.origin.y + contentRect.size.height);
  gtk_window_move(window_, static_cast<int>(contentRect.origin.x), static_cast<int>(top));
  // The application's key equivalents (Quit among them) work from each of its windows, as the Mac's main menu
  // takes them whichever window has the keyboard; an item acts only while its menu bar is on screen.
  gtk_window_add_accel_group(window_, Menu::acceleratorGroup());
  g_signal_connect(window_, "key-press-event", G_CALLBACK(onKeyPress), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(onFocusOut), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(onWindowState), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(onConfigure), nullptr);
}

Window::~Window() {
  if (g_mainWindow == this) g_mainWindow = nullptr;
  g_signal_handlers_disconnect_by_data(window_, this);
  if (content_) {
    content_->window_ = nullptr;
    gtk_container_remove(GTK_CONTAINER(box_), content_->widget());
  }
  setMenuBar(nullptr);
  gtk_window_remove_accel_group(window_, Menu::acceleratorGroup());
  gtk_widget_destroy(GTK_WIDGET(window_));
  g_object_unref(window_);
}

void Window::setContentView(View* view) {
  if (content_ == view) return;
  if (content_) {
    gtk_container_remove(GTK_CONTAINER(box_), content_->widget());
    content_->window_ = nullptr;
  }
  content_ = view;
  if (view) {
    if (GtkWidget* parent = gtk_widget_get_parent(view->widget())) {
      gtk_container_remove(GTK_CONTAINER(parent), view->widget());
    }
    gtk_box_pack_end(GTK_BOX(box_), view->widget(), TRUE, TRUE, 0);
    view->window_ = this;
    gtk_widget_show_all(view->widget());
  }
}

void Window::setMenuBar(Menu* menu) {
  if (menu == menuBar_) return;
  if (menuBar_) gtk_container_remove(GTK_CONTAINER(box_), menuBar_->widget());
  menuBar_ = menu && menu->kind() == Menu::Kind::MenuBar ? menu : nullptr;
  if (menuBar_) {
    gtk_box_pack_start(GTK_BOX(box_), menuBar_->widget(), FALSE, FALSE, 0);
    gtk_widget_show_all(menuBar_->widget());
  }
}

void Window::setTitle(const std::string& title) { gtk_window_set_title(window_, title.c_str()); }

void Window::makeKeyAndOrderFront() {
  // Keys go to the content view from the start: without a focus of its own the toolkit would give the first
  // focusable child of the content (an edit box over a GL view) the keyboard focus when the window shows.
  if (content_ && !gtk_window_get_focus(window_)) content_->makeFirstResponder();
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
  // An alert this window holds open stays in front of it: without a window manager the server would stack the
  // window over it, and the alert would block the window's input unseen.
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next) {
    GtkWindow* other = GTK_WINDOW(l->data);
    if (other != window_ && gtk_window_get_transient_for(other) == window_ && gtk_window_get_modal(other) &&
        gtk_widget_get_visible(GTK_WIDGET(other)))
      gtk_window_present(other);
  }
  g_list_free(toplevels);
  g_mainWindow = this;
}

void Window::orderOut() {
  gtk_widget_hide(GTK_WIDGET(window_));
  gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(window_)));
}

bool Window::miniaturize() {
#ifdef GDK_WINDOWING_X11
  // On X the window manager keeps minimised windows; one that names no hidden state (or no manager at all)
  // would leave the window shown, or lost.
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_));
  if (GDK_IS_X11_SCREEN(screen) &&
      !gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_STATE_HIDDEN"))) {
    return false;
  }
#endif
  gtk_window_iconify(window_);
  return true;
}

bool Window::isVisible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }

Rect Window::contentRect() const {
  int x = 0, y = 0, w = 0, h = 0;
  gtk_window_get_position(window_, &x, &y);
  gtk_window_get_size(window_, &w, &h);
  return Rect(x, screenSpaceHeight() - (y + h), w, h);
}

Rect Window::frame() const {
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gw || !gtk_widget_get_realized(GTK_WIDGET(window_))) return contentRect();
  GdkRectangle r;
  gdk_window_get_frame_extents(gw, &r);
  return Rect(r.x, screenSpaceHeight() - (r.y + r.height), r.width, r.height);
}

void Window::setFrame(const Rect& f, bool display) {
  // Keep the decorations out of the requested size, as AppKit's frame includes them.
  Rect fr = frame(), cr = contentRect();
  const int chromeW = static_cast<int>(fr.size.width - cr.size.width);
  const int chromeH = static_cast<int>(fr.size.height - cr.size.height);
  const int w = std::max(1, static_cast<int>(f.size.width) - chromeW);
  const int h = std::max(1, static_cast<int>(f.size.height) - chromeH);
  gtk_window_resize(window_, w, h);
  gtk_window_move(window_, static_cast<int>(f.origin.x),
                  static_cast<int>(screenSpaceHeight() - (f.origin.y + f.size.height)));
  if (display) gtk_widget_queue_draw(GTK_WIDGET(window_));
}

void Window::center() { gtk_window_set_position(window_, GTK_WIN_POS_CENTER); }

void Window::setFullScreen(bool on) {
  if (on == fullScreen_) return;
  fullScreen_ = on;
  // A window of a fixed size tells the window manager its one size, which the manager keeps also in full
  // screen: full screen would leave the screen's rest black. The window can take any size while full screen.
  // Leaving, it takes its size back once the manager has put it back (a fixed size set at once would be the
  // full screen's).
  if (on) {
    if (!restoreAfterFullScreen_) {
      resizableBeforeFullScreen_ = gtk_window_get_resizable(window_);
      gtk_window_get_size(window_, &widthBeforeFullScreen_, &heightBeforeFullScreen_);
    }
    restoreAfterFullScreen_ = false;
    gtk_window_set_resizable(window_, TRUE);
    gtk_window_fullscreen(window_);
  } else {
    gtk_window_unfullscreen(window_);
    restoreAfterFullScreen_ = true;
    GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window_));
    // Without a window manager the window never went full screen, and no word of leaving it will come.
    if (!gdkWindow || !(gdk_window_get_state(gdkWindow) & GDK_WINDOW_STATE_FULLSCREEN)) restoreSize();
  }
}

void Window::restoreSize() {
  if (!restoreAfterFullScreen_) return;
  restoreAfterFullScreen_ = false;
  if (widthBeforeFullScreen_ > 0 && heightBeforeFullScreen_ > 0)
    gtk_window_resize(window_, widthBeforeFullScreen_, heightBeforeFullScreen_);
  gtk_window_set_resizable(window_, resizableBeforeFullScreen_);
}

int Window::onConfigure(GtkWidget* widget, void* ev, void*) {
  // Without a window manager nothing keeps another program from making the window smaller than its content
  // needs, and the toolkit then lays the content over the menu bar: the window takes its minimum back.
  auto* e = static_cast<GdkEventConfigure*>(ev);
  GtkRequisition minimum{};
  gtk_widget_get_preferred_size(widget, &minimum, nullptr);
  if (e->width < minimum.width || e->height < minimum.height) {
    gdk_window_resize(e->window, std::max(e->width, minimum.width), std::max(e->height, minimum.height));
  }
  return FALSE;
}

int Window::onWindowState(GtkWidget*, void* ev, void* data) {
  auto* self = static_cast<Window*>(data);
  const auto* state = static_cast<GdkEventWindowState*>(ev);
  if ((state->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) && !(state->new_window_state & GDK_WINDOW_STATE_FULLSCREEN))
    self->restoreSize();
  return FALSE;
}

void Window::letKeysFirstTo(GtkWidget* widget) { g_object_set_data(G_OBJECT(widget), kKeysFirst, GINT_TO_POINTER(1)); }

void Window::keyDown(const Event& event) {
  if (event.keyCode == kKeyCodeEscape && fullScreen_) setFullScreen(false);
}

int Window::onKeyPress(GtkWidget*, void* ev, void* data) {
  auto* self = static_cast<Window*>(data);
  auto* k = static_cast<GdkEventKey*>(ev);
  // Key equivalents come before the views, as the menus take them first on the Mac; a text being edited and a
  // web page keep their own keys (Ctrl+C, Ctrl+V, Ctrl+Z, Ctrl+A): the equivalents get what they leave. A web
  // page answers later: a key it leaves comes to the window again, and reaches the equivalents then.
  GtkWidget* focus = gtk_window_get_focus(self->window_);
  const bool editing = focus && (GTK_IS_EDITABLE(focus) || g_object_get_data(G_OBJECT(focus), kKeysFirst));
  if (!editing && (k->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) && gtk_window_activate_key(self->window_, k)) {
    return TRUE;
  }
  // Focus widgets (the views) see the key first.
  if (gtk_window_propagate_key_event(self->window_, k)) return TRUE;
  Event e;
  e.type = EventType::KeyDown;
  e.keyval = k->keyval;
  e.keyCode = keyCodeForKeyval(k->keyval);
  e.timestamp = k->time / 1000.0;
  self->keyDown(e);
  gtk_window_activate_key(self->window_, k);
  return TRUE;  // everything the default handler would do is done
}

int Window::onDelete(GtkWidget*, void*, void* data) {
  auto* self = static_cast<Window*>(data);
  if (self->onClose_) {
    auto handler = self->onClose_;
    handler();
    return TRUE;  // the handler decides; the window object stays valid for its owner
  }
  gtk_widget_hide(GTK_WIDGET(self->window_));
  return TRUE;
}

int Window::onFocusOut(GtkWidget*, void*, void* data) {
  auto* self = static_cast<Window*>(data);
  if (self->content_) self->content_->cancelActivePress();
  if (self->onFocusLost_) self->onFocusLost_();
  return FALSE;
}

}  // namespace appkit
