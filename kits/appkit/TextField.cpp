/*
 * Drives a GtkEntry on an OpenGL view's overlay and turns its signals into delegate calls. A user
 * edit reaches onChanged, which queues one idle report; onChangeSettled delivers it, or
 * reportChange does so early when the text is about to be set or the edit ends. Return and focus
 * loss both lead to endEditing, where editing_ lets only the first of them report the end.
 * Programmatic text raises settingText_ and so reports nothing. The position comes from frame_
 * whenever the overlay lays out its children.
 */
#include "kits/appkit/TextField.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "kits/appkit/OpenGLView.h"

namespace appkit {

TextField::TextField(const Rect& frame)
    : entry_(gtk_entry_new()), style_(gtk_css_provider_new()), frame_(frame), fontSize_(frame.size.height * 2 / 3) {
  // Takes a reference of the field's own, so entry_ stays valid whatever its container does, until
  // the destructor releases it.
  g_object_ref_sink(entry_);
  gtk_entry_set_has_frame(GTK_ENTRY(entry_), FALSE);
  // Without a width in characters the entry asks for no more than its padding: the frame sets its size.
  gtk_entry_set_width_chars(GTK_ENTRY(entry_), 0);
  gtk_style_context_add_provider(gtk_widget_get_style_context(entry_), GTK_STYLE_PROVIDER(style_),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  applyStyle();
  place();
  g_signal_connect(entry_, "changed", G_CALLBACK(onChanged), this);
  g_signal_connect(entry_, "activate", G_CALLBACK(onActivate), this);
  g_signal_connect(entry_, "focus-in-event", G_CALLBACK(onFocusIn), this);
  g_signal_connect(entry_, "focus-out-event", G_CALLBACK(onFocusOut), this);
  gtk_widget_show(entry_);
}

TextField::~TextField() {
  // Nothing reaches this object once it is going: destroying a focused entry moves the focus, and that
  // focus loss must not call a delegate that may already be gone.
  g_signal_handlers_disconnect_by_data(entry_, this);
  // A report still queued would otherwise run with a pointer to a destroyed field.
  if (changeSource_) g_source_remove(changeSource_);
  if (superview_ && overlayHandler_) g_signal_handler_disconnect(superview_->overlay(), overlayHandler_);
  delegate_ = nullptr;
  if (isFirstResponder()) resignFirstResponder();
  gtk_widget_destroy(entry_);
  g_object_unref(entry_);
  g_object_unref(style_);
}

bool TextField::addToView(OpenGLView* view) {
  if (!view || superview_) return false;
  superview_ = view;
  // Connected before the entry is added, so its first layout already uses the frame.
  overlayHandler_ = g_signal_connect(view->overlay(), "get-child-position", G_CALLBACK(onChildPosition), this);
  view->addOverlayChild(entry_);
  return true;
}

void TextField::setFrame(const Rect& frame) {
  frame_ = frame;
  place();
}

void TextField::setFrameOrigin(const Point& origin) {
  frame_.origin = origin;
  place();
}

// The resize request also makes the overlay ask for the position again, which a mere change of
// origin needs, as the requested size stays the same.
void TextField::place() {
  gtk_widget_set_size_request(entry_, static_cast<int>(frame_.size.width), static_cast<int>(frame_.size.height));
  gtk_widget_queue_resize(entry_);
}

// The overlay asks where each child goes; ours goes to its frame, flipped to the overlay's top-left origin.
int TextField::onChildPosition(GtkWidget* overlay, GtkWidget* child, void* allocation, void* data) {
  auto* self = static_cast<TextField*>(data);
  if (child != self->entry_) return FALSE;
  // Measured before it is placed, as the toolkit requires of every widget it allocates.
  GtkRequisition minimum;
  gtk_widget_get_preferred_size(child, &minimum, nullptr);
  auto* a = static_cast<GtkAllocation*>(allocation);
  const Rect& f = self->frame_;
  a->x = static_cast<int>(f.origin.x);
  // In an overlay 600 high, a field at y 20 and 30 high gets its top at 600 - 20 - 30 = 550.
  a->y = static_cast<int>(gtk_widget_get_allocated_height(overlay) - f.origin.y - f.size.height);
  a->width = static_cast<int>(f.size.width);
  a->height = static_cast<int>(f.size.height);
  return TRUE;
}

void TextField::applyStyle() {
  char css[512];
  // Colour channels become 0 to 255, rounded to nearest: 0.5 gives 128. Alpha stays a fraction, as
  // CSS expects.
  std::snprintf(css, sizeof css,
                "entry { border: none; box-shadow: none; outline: none; background: transparent; "
                "background-image: none; padding: 0 %dpx; min-height: 0; margin: 0; font-size: %.3fpx; "
                "color: rgba(%d, %d, %d, %.3f); }",
                kTextInset, fontSize_, static_cast<int>(color_[0] * 255 + 0.5), static_cast<int>(color_[1] * 255 + 0.5),
                static_cast<int>(color_[2] * 255 + 0.5), color_[3]);
  gtk_css_provider_load_from_data(style_, css, -1, nullptr);
}

void TextField::setTextColor(double r, double g, double b, double a) {
  color_[0] = r;
  color_[1] = g;
  color_[2] = b;
  color_[3] = a;
  applyStyle();
}

void TextField::setFontSize(double pixels) {
  fontSize_ = pixels;
  applyStyle();
}

void TextField::setStringValue(const std::string& text) {
  // A waiting user edit is reported first, while the field still holds the text the user typed.
  reportChange();
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  // Counted in characters, not bytes, to compare with the entry's length, which is in characters
  // too.
  const glong characters = g_utf8_strlen(valid, -1);
  settingText_ = true;
  gtk_entry_set_text(GTK_ENTRY(entry_), valid);
  settingText_ = false;
  // The entry cuts what it cannot hold; the field keeps the whole text and lets nobody edit the cut copy.
  const bool cut = gtk_entry_get_text_length(GTK_ENTRY(entry_)) < characters;
  // Filled only for a cut text; stringValue takes a non-empty copy in place of the entry's text.
  overlongText_ = cut ? std::string(valid) : std::string();
  gtk_editable_set_editable(GTK_EDITABLE(entry_), !cut);
  g_free(valid);
}

std::string TextField::stringValue() const {
  // The entry holds only the start of such a text.
  if (!overlongText_.empty()) return overlongText_;
  return gtk_entry_get_text(GTK_ENTRY(entry_));
}

bool TextField::isEditable() const { return gtk_editable_get_editable(GTK_EDITABLE(entry_)); }

void TextField::setPlaceholderString(const std::string& text) {
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry_), valid);
  g_free(valid);
}

std::string TextField::placeholderString() const {
  const char* text = gtk_entry_get_placeholder_text(GTK_ENTRY(entry_));
  return text ? text : "";
}

void TextField::setHidden(bool hidden) { gtk_widget_set_visible(entry_, !hidden); }

bool TextField::isHidden() const { return !gtk_widget_get_visible(entry_); }

bool TextField::becomeFirstResponder() {
  // GTK returns the topmost ancestor even when that is no window, so it must also be checked for
  // being a real toplevel.
  if (!gtk_widget_get_visible(entry_) || !gtk_widget_get_toplevel(entry_) ||
      !gtk_widget_is_toplevel(gtk_widget_get_toplevel(entry_))) {
    return false;
  }
  gtk_widget_grab_focus(entry_);
  return gtk_widget_has_focus(entry_);
}

bool TextField::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  // Moving the focus away triggers onFocusOut, and through it endEditing. A field without a view
  // clears its window's focus instead.
  if (superview_) {
    gtk_widget_grab_focus(superview_->eventWidget());
  } else if (GtkWidget* top = gtk_widget_get_toplevel(entry_); top && gtk_widget_is_toplevel(top)) {
    gtk_window_set_focus(GTK_WINDOW(top), nullptr);
  }
  return !isFirstResponder();
}

bool TextField::isFirstResponder() const { return gtk_widget_has_focus(entry_); }

void TextField::reportChange() {
  if (!changeSource_) return;
  g_source_remove(changeSource_);
  // Cleared before the delegate runs, so a delegate that calls setStringValue does not get the
  // same change reported again.
  changeSource_ = 0;
  if (delegate_) delegate_->controlTextDidChange(this);
}

int TextField::onChangeSettled(void* data) {
  auto* self = static_cast<TextField*>(data);
  // The source removes itself by the return value; the id is forgotten first, so nothing called
  // from the delegate tries to remove it as well.
  self->changeSource_ = 0;
  if (self->delegate_) self->delegate_->controlTextDidChange(self);
  return G_SOURCE_REMOVE;
}

void TextField::endEditing() {
  // The delegate hears of the last change before it hears of the end.
  reportChange();
  if (!editing_) return;
  // Lowered before the call, so a focus loss caused by the delegate, or one that follows Return,
  // does not report a second end.
  editing_ = false;
  if (delegate_) delegate_->controlTextDidEndEditing(this);
}

void TextField::onChanged(GtkWidget*, void* data) {
  auto* self = static_cast<TextField*>(data);
  if (self->settingText_) return;
  // Return ends the edit but can leave the focus here, so the next change has to begin a new one.
  self->editing_ = true;
  // Ahead of the toolkit's event source: the report comes before the next key or click is handled.
  if (!self->changeSource_) self->changeSource_ = g_idle_add_full(G_PRIORITY_HIGH, onChangeSettled, self, nullptr);
}

void TextField::onActivate(GtkWidget*, void* data) { static_cast<TextField*>(data)->endEditing(); }

int TextField::onFocusIn(GtkWidget*, void*, void* data) {
  static_cast<TextField*>(data)->editing_ = true;
  // FALSE lets the entry go on with its own focus handling, here and in onFocusOut.
  return FALSE;
}

int TextField::onFocusOut(GtkWidget*, void*, void* data) {
  static_cast<TextField*>(data)->endEditing();
  return FALSE;
}

}  // namespace appkit
