/*
 * Turns GTK pointer, pen and wheel input into what the engine side takes: left presses become
 * touches, while right presses, wheel turns and pen pressure become notifications. Raw GDK events
 * pass through notePenFrom() first, which keeps the pen flag that postPressure() reads. The cursor
 * depends on two pieces of state, the tool number and the rectangle of the tracking area under the
 * pointer; code that changes the rectangle then shows the matching cursor. View coordinates count
 * y from the bottom, whereas GDK and the engine's touches count it from the top.
 */
#include "app/CIEAGLView.h"

#include <gtk/gtk.h>

#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCFloat.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/foundation/CCSet.h"
#include "engine/scene/CCTouch.h"

namespace app {

using namespace stage2d;

namespace {

// A row holds no number of its own: its position in the table is the state number. Inserting or
// reordering rows therefore changes what stateForName() answers and which cursor a state gets.
struct StateCursor {
  const char* name;    // the tool's name on the bridge
  const char* cursor;  // the theme cursor shown over the canvas
};
// By state number (the drawing view's tool states 0-9).
constexpr StateCursor kStates[] = {
    {"kDauberyStateSelection", "crosshair"}, {"kDauberyStateLayerPos", "move"},
    {"kDauberyStateTransform", "move"},      {"kDauberyStateDraw", "crosshair"},
    {"kDauberyStateEraser", "cell"},         {"kDauberyStateText", "text"},
    {"kDauberyStateCanvasZoom", "grab"},     {"kDauberyStateLayerZoom", "zoom-in"},
    {"kDauberyStatePickColor", "crosshair"}, {"kDauberyStateImage", "default"},
};
// Taken from the table itself, so the name search stays within it when rows are added.
constexpr int kStateCount = static_cast<int>(sizeof kStates / sizeof kStates[0]);

// The all-zero rectangle stands for "the pointer is in no tracking area". Exact comparison is
// enough, because that value is assigned, not computed.
bool IsZero(const appkit::Rect& r) {
  return r.origin.x == 0 && r.origin.y == 0 && r.size.width == 0 && r.size.height == 0;
}

}  // namespace

// The cursors are loaded in table order, so m_stateCursors can be indexed by the same state number
// as kStates.
CIEAGLView::CIEAGLView(const appkit::Rect& frame) : EAGLView(frame), m_toolTips(eventWidget()) {
  for (const StateCursor& s : kStates) m_stateCursors.push_back(appkit::Cursor::named(s.cursor));
  // The overlay is the drop target, so drops over the plug-in's views land here too.
  registerForDraggedFiles();
  // The pen's coming and going: proximity events where the tablet driver sends them, and otherwise the device
  // each press and drag comes from (a pen or its eraser end, or a mouse), seen before the view handles it.
  gtk_widget_add_events(eventWidget(), GDK_PROXIMITY_IN_MASK | GDK_PROXIMITY_OUT_MASK);
  // GTK emits "event" ahead of the signal for the particular event type, so the pen flag is up to
  // date before a press is handled. Returning FALSE lets the event go on to those handlers.
  g_signal_connect(eventWidget(), "event", G_CALLBACK(+[](GtkWidget*, GdkEvent* event, CIEAGLView* self) -> gboolean {
                     self->notePenFrom(event);
                     return FALSE;
                   }),
                   this);
  // A tablet tells its tool coming into range and leaving it, wherever in the window the pen is.
  if (GdkDisplay* display = gdk_display_get_default()) {
    GList* pens = gdk_seat_get_slaves(gdk_display_get_default_seat(display), GDK_SEAT_CAPABILITY_TABLET_STYLUS);
    for (GList* l = pens; l; l = l->next) {
      GdkDevice* pen = GDK_DEVICE(l->data);
      // A null tool means that the pen has left the tablet's range.
      g_signal_connect(pen, "tool-changed", G_CALLBACK(+[](GdkDevice*, GdkDeviceTool* tool, CIEAGLView* self) {
                         self->tabletProximity(tool != nullptr);
                       }),
                       this);
      // The reference keeps the device alive until the destructor has disconnected from it.
      // g_list_free() below frees only the list, not the devices in it.
      m_pens.push_back(GDK_DEVICE(g_object_ref(pen)));
    }
    g_list_free(pens);
  }
  // The tool's cursor once the canvas is on screen.
  g_signal_connect_swapped(eventWidget(), "realize", G_CALLBACK(+[](CIEAGLView* self) { self->setCursorByState(); }),
                           this);
}

// Only a drop of exactly one file reaches the handler. Without a handler the drop still counts as
// accepted.
bool CIEAGLView::performDragOperation(const std::vector<std::string>& files) {
  if (files.size() != 1) return true;
  return m_openFile ? m_openFile(files.back()) : true;
}

// The handlers hold a bare pointer to this view, so they must go before it does. Matching by data
// removes them all without stored handler ids; each pen is disconnected first and its reference
// dropped afterwards.
CIEAGLView::~CIEAGLView() {
  g_signal_handlers_disconnect_by_data(eventWidget(), this);
  for (GdkDevice* pen : m_pens) {
    g_signal_handlers_disconnect_by_data(pen, this);
    g_object_unref(pen);
  }
}

// Flips y before dividing by the zoom. In a view 600 high at zoom 2, the view point (100, 150)
// becomes (50, 225), since (600 - 150) / 2 = 225.
CCPoint CIEAGLView::touchPoint(const appkit::Event& e) const {
  const float z = frameZoomFactor();
  return CCPoint(static_cast<float>(e.locationInView.x) / z,
                 (static_cast<float>(getHeight()) - static_cast<float>(e.locationInView.y)) / z);
}

void CIEAGLView::notePenFrom(GdkEvent* event) {
  switch (event->type) {
    case GDK_PROXIMITY_IN: tabletProximity(true); return;
    case GDK_PROXIMITY_OUT: tabletProximity(false); return;
    case GDK_BUTTON_PRESS:
    case GDK_MOTION_NOTIFY: break;
    default: return;
  }
  // The physical device; an event that names only the virtual pointer says nothing about the pen.
  GdkDevice* source = gdk_event_get_source_device(event);
  // A master device merges several physical ones, so its type cannot tell a pen from a mouse. The
  // flag keeps its last value then, as it does for source kinds not listed below, such as a
  // touchscreen.
  if (!source || gdk_device_get_device_type(source) == GDK_DEVICE_TYPE_MASTER) return;
  switch (gdk_device_get_source(source)) {
    case GDK_SOURCE_PEN:
    case GDK_SOURCE_ERASER: tabletProximity(true); break;
    case GDK_SOURCE_MOUSE:
    case GDK_SOURCE_TOUCHPAD:
    case GDK_SOURCE_TRACKPOINT: tabletProximity(false); break;
    default: break;
  }
}

// With no pen near, nothing is posted, so a mouse press sends its touch without a pressure
// notification.
void CIEAGLView::postPressure(const appkit::Event& e) {
  // The pressure reaches the drawing view before the touch it belongs to.
  if (!m_isEnteringProximity) return;
  CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationTabletPressure",
                                                                     CCFloat::create(e.pressure));
}

void CIEAGLView::mouseDown(const appkit::Event& e) {
  postPressure(e);
  sendTouch(e, TouchPhase::Begin);
}

void CIEAGLView::mouseDragged(const appkit::Event& e) {
  postPressure(e);
  sendTouch(e, TouchPhase::Move);
}

// The release also posts its pressure before the touch ends, in the same order as the press and
// the drags.
void CIEAGLView::mouseUp(const appkit::Event& e) {
  postPressure(e);
  sendTouch(e, TouchPhase::End);
}

// The three right-button notifications share one form: a set holding a single touch, in the same
// coordinates as left touches, with the event number as its id. The set retains the touch, so
// release() gives up only the reference that new created.
void CIEAGLView::postRightMouse(const appkit::Event& e, const char* name) {
  const CCPoint p = touchPoint(e);
  CCSet* set = CCSet::create();
  auto* touch = new CCTouch();
  touch->setTouchInfo(static_cast<int>(e.eventNumber), p.x, p.y);
  set->addObject(touch);
  touch->release();
  CCNotificationCenter::sharedNotificationCenter()->postNotification(name, set);
}

void CIEAGLView::rightMouseDown(const appkit::Event& e) { postRightMouse(e, "notificationRightMouseDown"); }
void CIEAGLView::rightMouseDragged(const appkit::Event& e) { postRightMouse(e, "notificationRightMouseMove"); }
void CIEAGLView::rightMouseUp(const appkit::Event& e) { postRightMouse(e, "notificationRightMouseUp"); }

// The position is divided by the zoom, but y still counts from the bottom, unlike in touchPoint().
// The wheel deltas are passed on unscaled.
void CIEAGLView::scrollWheel(const appkit::Event& e) {
  const float z = frameZoomFactor();
  CCDictionary* info = CCDictionary::create();
  info->setObject(CCFloat::create(static_cast<float>(e.locationInView.x) / z), "MousePositionX");
  info->setObject(CCFloat::create(static_cast<float>(e.locationInView.y) / z), "MousePositionY");
  info->setObject(CCFloat::create(static_cast<float>(e.deltaX)), "WheelDeltaX");
  info->setObject(CCFloat::create(static_cast<float>(e.deltaY)), "WheelDeltaY");
  CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationScrollWheel", info);
}

void CIEAGLView::refreshTooltipArea(const appkit::Rect& rect, const std::string& text, int key, bool enable) {
  m_toolTips.refresh(key, rect, text, enable);
}

int CIEAGLView::stateForName(const std::string& name) {
  for (int i = 0; i < kStateCount; ++i)
    if (name == kStates[i].name) return i;
  return -1;
}

// The range test must come before the cast: -1, which stateForName() gives for an unknown name,
// would turn into a huge index. It gets the arrow instead, as does 10, one past the last state.
std::shared_ptr<const appkit::Cursor> CIEAGLView::cursorForState(int state) const {
  if (state < 0 || state >= static_cast<int>(m_stateCursors.size())) return m_arrow;
  return m_stateCursors[static_cast<size_t>(state)];
}

void CIEAGLView::showCursor(const std::shared_ptr<const appkit::Cursor>& cursor) {
  appkit::Cursor::showOn(eventWidget(), cursor);
}

void CIEAGLView::setCursorByState() {
  showCursor(IsZero(m_mouseEnterRect) ? cursorForState(m_glViewState) : m_arrow);
}

// The old area under this key is removed first. Overwriting the map entry alone would lose its id,
// and the area would stay registered with the view with no way to remove it.
void CIEAGLView::addTrackingArea(const appkit::Rect& rect, const std::string& key) {
  removeTrackingAreaForKey(key);
  appkit::TrackingArea area;
  area.rect = rect;
  area.options = appkit::kTrackingMouseEnteredAndExited | appkit::kTrackingActiveInActiveApp;
  area.owner = this;
  m_trackingAreas[key] = KeyedArea{View::addTrackingArea(area), rect};
  // Made under the pointer: it counts as entered.
  appkit::Point p;
  if (pointerLocation(&p) && appkit::rectContains(rect, p)) {
    m_mouseEnterRect = rect;
    showCursor(m_arrow);
  }
}

// Asks GDK for the pointer's position now, without waiting for an event. Before the widget is
// realized it has no window to measure against, so the answer is false and *p is left untouched.
bool CIEAGLView::pointerLocation(appkit::Point* p) const {
  GtkWidget* widget = eventWidget();
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window || !gtk_widget_get_realized(widget)) return false;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
  if (!pointer) return false;
  int x = 0, y = 0;
  gdk_window_get_device_position(window, pointer, &x, &y, nullptr);
  // A widget without its own GDK window draws in its parent's, so the position is relative to that
  // window and the widget's offset has to come off. The flip below then makes y count from the
  // bottom: 100 from the top of a 600-high view is 500.
  if (!gtk_widget_get_has_window(widget)) {
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    x -= a.x;
    y -= a.y;
  }
  *p = appkit::Point{static_cast<double>(x), static_cast<double>(getHeight() - y)};
  return true;
}

void CIEAGLView::removeTrackingAreaForKey(const std::string& key) {
  auto it = m_trackingAreas.find(key);
  if (it == m_trackingAreas.end()) return;
  View::removeTrackingArea(it->second.id);
  m_trackingAreas.erase(it);
  m_mouseEnterRect = appkit::Rect();
  setCursorByState();
}

std::map<std::string, appkit::Rect> CIEAGLView::trackingAreas() const {
  std::map<std::string, appkit::Rect> areas;
  for (const auto& [key, area] : m_trackingAreas) areas[key] = area.rect;
  return areas;
}

void CIEAGLView::cursorUpdate(const appkit::Point& p) {
  // Over a keyed area the arrow; elsewhere the tool's cursor. Areas may overlap: the first one holding the
  // point counts.
  m_mouseEnterRect = appkit::Rect();
  // The map is walked in key order, so where areas overlap, the one whose key sorts first wins,
  // whichever was added first.
  for (const auto& [key, area] : m_trackingAreas) {
    if (appkit::rectContains(area.rect, p)) {
      m_mouseEnterRect = area.rect;
      break;
    }
  }
  setCursorByState();
}

// The area is looked up again from the pointer's position, so the result does not depend on which
// tracking area sent the event.
void CIEAGLView::mouseEntered(const appkit::Event& e) {
  cursorUpdate(e.locationInView);
  EAGLView::mouseEntered(e);
}

void CIEAGLView::mouseExited(const appkit::Event& e) {
  m_mouseEnterRect = appkit::Rect();
  setCursorByState();
  EAGLView::mouseExited(e);
}

}  // namespace app
