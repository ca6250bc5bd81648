#pragma once
// A view over a GTK widget (the stand-in for NSView with its responder methods). Event locations are
// reported with a bottom-left origin, as AppKit views expect.
//
// A plain view (made from a frame) is a transparent container: subviews sit at their frames in its
// coordinates (bottom-left origin), later subviews above earlier ones, and it draws through drawRect. Views
// are not owned by their superview: the owner of a view keeps it alive while it is in a tree, and a view going
// away leaves its superview.

#include <functional>
#include <string>
#include <vector>

#include "kits/appkit/Event.h"
#include "kits/appkit/Geometry.h"
#include "kits/appkit/Responder.h"
#include "kits/appkit/TrackingArea.h"

typedef struct _GtkWidget GtkWidget;
typedef union _GdkEvent GdkEvent;
typedef struct _cairo cairo_t;

namespace appkit {

class Window;
class Cursor;

class View : public Responder {
 public:
  // A plain view at frame (in its future superview's coordinates).
  explicit View(const Rect& frame);
  // Takes a reference to the widget; events of eventWidget (the widget itself when null) reach the handlers.
  explicit View(GtkWidget* widget, GtkWidget* eventWidget = nullptr);
  // A view over a widget that handles its own input (a web view): no responder methods are called for it.
  enum class ToolkitInput { Own };
  View(GtkWidget* widget, ToolkitInput);
  ~View() override;

  GtkWidget* widget() const { return widget_; }
  GtkWidget* eventWidget() const { return eventWidget_; }
  // The window the view's tree is in (null when none), set on the tree's top view by Window::setContentView.
  Window* window() const;

  // The frame in the superview's coordinates. A view outside a plain view reports (0, 0, allocated size)
  // unless a frame was set on it.
  Rect frame() const;
  void setFrame(const Rect& frame);
  void setFrameOrigin(const Point& origin);
  void setFrameSize(const Size& size);
  Rect bounds() const;  // (0, 0, frame size)
  void setNeedsDisplay();

  // The tree. addSubview needs a plain view as the receiver; a view already elsewhere leaves its old place.
  View* superview() const { return superview_; }
  const std::vector<View*>& subviews() const { return subviews_; }
  void addSubview(View* view);
  // Takes the view out of whatever holds it: its superview, its window (which is left without content) or its
  // parent widget. The view itself stays alive.
  void removeFromSuperview();
  bool isDescendantOf(const View* view) const;

  // Tags: 0 by default. viewWithTag looks at this view and then depth-first through its subviews only, so two
  // subtrees may use the same tags.
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  View* viewWithTag(int tag);

  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  // The toolkit widget's name, for window tests and style sheets.
  void setName(const std::string& name);

  // Converts between this view's coordinates and another view's (bottom-left origins both); a null view
  // means the window's content coordinates. Views of one tree convert by their frames alone, so it works
  // before anything is on screen.
  Point convertPoint(const Point& p, const View* toView) const;
  Point convertPointFromView(const Point& p, const View* fromView) const;
  Rect convertRect(const Rect& r, const View* toView) const;

  // Plain views draw here, with the view's top-left origin (cairo's own, y down) and clipped to the view;
  // subviews draw over it. The default draws nothing.
  virtual void drawRect(cairo_t*) {}

  // Tracking areas: with at least one, entering and leaving come from the areas (sent to each area's owner)
  // instead of from the widget's own crossings. Returns an id for removeTrackingArea.
  int addTrackingArea(const TrackingArea& area);
  void removeTrackingArea(int id);
  void removeAllTrackingAreas();
  std::vector<TrackingArea> trackingAreas() const;

  // File names dropped on the view (text/uri-list). After registering, a drop of local files from elsewhere
  // calls performFileDrop with their paths; the answer tells the source whether the drop was taken. Drops the
  // view itself started are answered yes and go no further.
  void registerForDraggedFiles();
  virtual bool draggingEntered() { return true; }
  virtual void draggingExited() {}
  virtual bool performFileDrop(const std::vector<std::string>&) { return false; }

  // Gives the event widget the keyboard focus (within its window).
  void makeFirstResponder();
  void setAcceptsMouseMovedEvents(bool on) { acceptsMouseMoved_ = on; }

  // Ends the current press, if any, with a MouseCancelled event; later motion and the release of that press
  // are ignored. Called when focus is lost, the grab breaks or the view goes away.
  void cancelActivePress();
  bool hasActivePress() const { return pressButton_ >= 0; }

  // Converts a toolkit event on the event widget and sends it to the matching responder method; returns
  // true when it was one of ours. Public so that tests and containers can forward events.
  bool handleGdkEvent(GdkEvent* event);

 protected:
  Responder* defaultNextResponder() const override { return superview_; }
  Event received(const Event& e) const override;

 private:
  friend class Window;
  struct Tracking {
    int id;
    TrackingArea area;
    bool inside;
  };
  struct DropHandlers;

  void connectEvents();
  void dispatch(const Event& e);
  Event makePointerEvent(EventType type, double x, double y, unsigned state, unsigned time);
  // The event's point in the event widget's coordinates (top-left), whatever window it came on.
  void localPoint(GdkEvent* event, double* x, double* y) const;
  void updateTracking(const Event& e, bool crossedOut);
  const View* root() const;
  // p in the top view's coordinates -> window content coordinates and back.
  Point rootToWindow(const Point& p) const;
  Point windowToRoot(const Point& p) const;
  void detachSubview(View* view);

  GtkWidget* widget_;
  GtkWidget* eventWidget_;
  Window* window_ = nullptr;
  View* superview_ = nullptr;
  std::vector<View*> subviews_;
  Rect frame_;
  bool hasFrame_ = false;
  int tag_ = 0;
  bool hidden_ = false;
  std::vector<Tracking> tracking_;
  int nextTrackingId_ = 1;
  bool dropRegistered_ = false;
  bool acceptsMouseMoved_ = true;
  int pressButton_ = -1;  // 0 left, 1 right, 2.. others; -1 none
  long pressNumber_ = 0;
  Point lastLocation_;
  Point lastWindowLocation_;
  unsigned lastTime_ = 0;
  int clickCount_ = 0;
  int lastClickButton_ = -1;
  unsigned lastClickTime_ = 0;
  Point lastClickLocation_;
  unsigned lastKeyDown_ = 0;
  unsigned long handlerIds_[12] = {};
};

}  // namespace appkit
