// The view tree: frames, subviews, tags, visibility and coordinate conversion.
#include <gtk/gtk.h>

#include <algorithm>

#include "kits/appkit/View.h"
#include "kits/appkit/ViewWidget.h"
#include "kits/appkit/Window.h"

namespace appkit {

// Only the top view of a tree has window_ set, so the question goes to the root.
Window* View::window() const { return root()->window_; }

// A view without a superview is its own root.
const View* View::root() const {
  const View* v = this;
  while (v->superview_) v = v->superview_;
  return v;
}

Rect View::frame() const {
  if (superview_) return frame_;
  // Before the widget is realized its allocation says nothing useful, so the frame that was set is
  // reported. Afterwards the toolkit decides a top view's size and only the origin comes from
  // frame_.
  if (hasFrame_ && !gtk_widget_get_realized(widget_)) return frame_;
  return Rect(frame_.origin.x, frame_.origin.y, gtk_widget_get_allocated_width(widget_),
              gtk_widget_get_allocated_height(widget_));
}

void View::setFrame(const Rect& f) {
  frame_ = f;
  hasFrame_ = true;
  // The superview's widget places its children, so it has to lay them out again; the resize below
  // also covers a view without a superview.
  if (superview_) relayoutViewWidget(superview_->widget_);
  gtk_widget_queue_resize(widget_);
}

void View::setFrameOrigin(const Point& origin) {
  // Starts from the reported frame, so for a top view on screen the allocated size is what gets
  // stored along with the new origin.
  Rect f = frame();
  f.origin = origin;
  setFrame(f);
}

void View::setFrameSize(const Size& size) {
  Rect f = frame();
  f.size = size;
  setFrame(f);
}

Rect View::bounds() const {
  const Rect f = frame();
  return Rect(0, 0, f.size.width, f.size.height);
}

void View::addSubview(View* view) {
  // Adding an ancestor would close a loop that root() could not leave. Refused calls change
  // nothing and give no sign.
  if (!view || view == this || !isViewWidget(widget_) || isDescendantOf(view)) return;
  // A GTK widget can have only one parent. Adding a view that is already a subview here therefore
  // moves it to the end of the list, above its siblings.
  if (view->superview_ || view->window_ || gtk_widget_get_parent(view->widget_)) view->removeFromSuperview();
  if (!view->hasFrame_) {
    // Has to happen before superview_ is set, since from then on frame() returns frame_ as it
    // stands instead of the allocated size.
    view->frame_ = view->frame();
    view->hasFrame_ = true;
  }
  subviews_.push_back(view);
  view->superview_ = this;
  gtk_container_add(GTK_CONTAINER(widget_), view->widget_);
  if (!view->hidden_) gtk_widget_show(view->widget_);
  relayoutViewWidget(widget_);
}

// Only drops the list entry; the caller clears the view's own link and takes out its widget.
void View::detachSubview(View* view) {
  subviews_.erase(std::remove(subviews_.begin(), subviews_.end(), view), subviews_.end());
}

void View::removeFromSuperview() {
  // Comes first, so that mouseCancelled runs while the view is still in its tree and can convert
  // points.
  if (hasActivePress()) cancelActivePress();
  if (superview_) {
    superview_->detachSubview(this);
    superview_ = nullptr;
  }
  // A content view is taken out through its window, so that the window does not go on naming it as
  // its content.
  if (window_ && window_->contentView() == this) {
    window_->setContentView(nullptr);
  } else if (GtkWidget* parent = gtk_widget_get_parent(widget_)) {
    gtk_container_remove(GTK_CONTAINER(parent), widget_);
  }
}

// A view counts as its own descendant; a null argument gives false.
bool View::isDescendantOf(const View* view) const {
  for (const View* v = this; v; v = v->superview_) {
    if (v == view) return true;
  }
  return false;
}

// Tags start at 0, so a search for 0 returns this view itself unless it was given another tag.
View* View::viewWithTag(int tag) {
  if (tag_ == tag) return this;
  for (View* child : subviews_) {
    if (View* found = child->viewWithTag(tag)) return found;
  }
  return nullptr;
}

void View::setHidden(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  // A window shown later with everything in it must not bring a hidden view back.
  gtk_widget_set_no_show_all(widget_, hidden ? TRUE : FALSE);
  if (hidden) {
    // The press ends while the view is still visible; the unmap that follows then finds nothing
    // left to cancel.
    if (hasActivePress()) cancelActivePress();
    gtk_widget_hide(widget_);
  } else {
    gtk_widget_show(widget_);
    // Hidden views are skipped by the layout: the view takes its frame now.
    if (superview_) relayoutViewWidget(superview_->widget_);
  }
}

void View::setName(const std::string& name) { gtk_widget_set_name(widget_, name.c_str()); }

namespace {

// Where a top view sits in its toplevel window, as the offset a point needs from the view's coordinates to
// the window's (bottom-left origins both). False when the view is no toolkit child of a window (it is the
// window's whole content, or in none): then both systems are one.
bool rootOffsetInWindow(GtkWidget* root, Point* offset) {
  GtkWidget* top = gtk_widget_get_toplevel(root);
  int rx = 0, ry = 0;
  if (!top || !gtk_widget_is_toplevel(top) || top == root || !gtk_widget_translate_coordinates(root, top, 0, 0, &rx, &ry))
    return false;
  // GTK gives the distance between the top edges, and this turns it into the one between the
  // bottom edges. In a window 400 high, a view 300 high that starts 40 below the top has a y
  // offset of 400 - 40 - 300 = 60.
  const double rootHeight = gtk_widget_get_allocated_height(root);
  const double topHeight = gtk_widget_get_allocated_height(top);
  *offset = Point{static_cast<double>(rx), topHeight - ry - rootHeight};
  return true;
}

}  // namespace

Point View::rootToWindow(const Point& p) const {
  Point o;
  if (!rootOffsetInWindow(root()->widget_, &o)) return p;
  return Point{p.x + o.x, p.y + o.y};
}

Point View::windowToRoot(const Point& p) const {
  Point o;
  if (!rootOffsetInWindow(root()->widget_, &o)) return p;
  return Point{p.x - o.x, p.y - o.y};
}

// Climbs to the top view by adding frame origins, then descends to the target by subtracting them.
// From a view at (10, 20) to its sibling at (5, 5), the point (1, 2) becomes (11, 22) and then (6,
// 17). Views of different trees meet in window coordinates in between.
Point View::convertPoint(const Point& p, const View* toView) const {
  Point q = p;
  for (const View* v = this; v->superview_; v = v->superview_) {
    q.x += v->frame_.origin.x;
    q.y += v->frame_.origin.y;
  }
  if (!toView || toView->root() != root()) {
    const Point w = rootToWindow(q);
    if (!toView) return w;
    q = toView->windowToRoot(w);
  }
  for (const View* v = toView; v->superview_; v = v->superview_) {
    q.x -= v->frame_.origin.x;
    q.y -= v->frame_.origin.y;
  }
  return q;
}

Point View::convertPointFromView(const Point& p, const View* fromView) const {
  if (fromView) return fromView->convertPoint(p, this);
  Point q = windowToRoot(p);
  for (const View* v = this; v->superview_; v = v->superview_) {
    q.x -= v->frame_.origin.x;
    q.y -= v->frame_.origin.y;
  }
  return q;
}

// Only the origin is converted: frames shift coordinates without scaling or turning them, so the
// size stays the same.
Rect View::convertRect(const Rect& r, const View* toView) const {
  const Point a = convertPoint(r.origin, toView);
  return Rect(a.x, a.y, r.size.width, r.size.height);
}

// Returns a copy whose locationInView is worked out anew from locationInWindow, which means the
// same to each view of the window, so the location fits this view and not the one that had the
// event before.
Event View::received(const Event& e) const {
  Event r = e;
  r.locationInView = convertPointFromView(e.locationInWindow, nullptr);
  return r;
}

void View::localPoint(GdkEvent* event, double* x, double* y) const {
  double ex = 0, ey = 0;
  // Leaves x and y untouched for an event without coordinates, so the caller must set them
  // beforehand.
  if (!gdk_event_get_coords(event, &ex, &ey)) return;
  *x = ex;
  *y = ey;
  GdkWindow* from = event->any.window;
  GdkWindow* own = gtk_widget_get_window(eventWidget_);
  if (!from || !own || from == own) return;
  // An event that came on another window (a child widget's, or an input window of the widget's own): through
  // the root origins of both.
  int fx = 0, fy = 0, ox = 0, oy = 0;
  gdk_window_get_origin(from, &fx, &fy);
  gdk_window_get_origin(own, &ox, &oy);
  // A widget without a window of its own draws in its parent's, so its place there is added. If
  // the event's window starts at x = 500, the parent's at 480 and the widget at 10 within it, an
  // event x of 5 becomes 5 + 500 - 490 = 15.
  if (!gtk_widget_get_has_window(eventWidget_)) {
    GtkAllocation a;
    gtk_widget_get_allocation(eventWidget_, &a);
    ox += a.x;
    oy += a.y;
  }
  *x = ex + fx - ox;
  *y = ey + fy - oy;
}

int View::addTrackingArea(const TrackingArea& area) {
  const int id = nextTrackingId_++;
  // The area starts as not entered, even with the pointer over it, so the next update there sends
  // MouseEntered.
  tracking_.push_back(Tracking{id, area, false});
  return id;
}

// An unknown id changes nothing. An area removed while the pointer is inside sends no MouseExited.
void View::removeTrackingArea(int id) {
  tracking_.erase(std::remove_if(tracking_.begin(), tracking_.end(), [id](const Tracking& t) { return t.id == id; }),
                  tracking_.end());
}

void View::removeAllTrackingAreas() { tracking_.clear(); }

std::vector<TrackingArea> View::trackingAreas() const {
  std::vector<TrackingArea> areas;
  for (const Tracking& t : tracking_) areas.push_back(t.area);
  return areas;
}

// Compares each area's stored state with where the pointer is now and tells the owner only of
// changes. With crossedOut set, each area counts as left, wherever the event's point lies.
void View::updateTracking(const Event& e, bool crossedOut) {
  // Owners may add or remove areas while they hear of one: work from a copy of the ids.
  std::vector<int> ids;
  for (const Tracking& t : tracking_) ids.push_back(t.id);
  for (int id : ids) {
    // Looked up again on each turn, because an owner called on an earlier one may have changed the
    // vector.
    auto it = std::find_if(tracking_.begin(), tracking_.end(), [id](const Tracking& t) { return t.id == id; });
    if (it == tracking_.end()) continue;
    // An area with this option follows the view's current size instead of its stored rectangle.
    const Rect r = (it->area.options & kTrackingInVisibleRect) ? bounds() : it->area.rect;
    const bool inside = !crossedOut && rectContains(r, e.locationInView);
    if (inside == it->inside) continue;
    // Stored before the owner is called, as the call may remove the area and leave the iterator
    // invalid; the owner is read beforehand for the same reason.
    it->inside = inside;
    Responder* owner = it->area.owner ? it->area.owner : this;
    Event t = e;
    t.type = inside ? EventType::MouseEntered : EventType::MouseExited;
    if (inside) {
      owner->mouseEntered(t);
    } else {
      owner->mouseExited(t);
    }
  }
}

}  // namespace appkit
