#pragma once
// The program's OpenGL view: left presses become engine touches (with the pen's pressure posted first while a
// pen is near), right-button presses and drags and the scroll wheel become engine notifications for the
// drawing view and the main view, and keyed tooltip rectangles come from the engine side. Keyed tracking areas
// keep the arrow over the engine's own bars and panels; elsewhere the pointer shows the tool's cursor.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/CCGeometry.h"
#include "engine/platform/EAGLView.h"
#include "kits/appkit/Cursor.h"
#include "kits/appkit/ToolTipAreas.h"

typedef union _GdkEvent GdkEvent;
typedef struct _GdkDevice GdkDevice;

namespace app {

class CIEAGLView : public stage2d::EAGLView {
 public:
  explicit CIEAGLView(const appkit::Rect& frame);
  ~CIEAGLView() override;

  void mouseDown(const appkit::Event& e) override;
  void mouseDragged(const appkit::Event& e) override;
  void mouseUp(const appkit::Event& e) override;
  void rightMouseDown(const appkit::Event& e) override;
  void rightMouseDragged(const appkit::Event& e) override;
  void rightMouseUp(const appkit::Event& e) override;
  void scrollWheel(const appkit::Event& e) override;
  void mouseEntered(const appkit::Event& e) override;
  void mouseExited(const appkit::Event& e) override;

  // A pen entering (true) or leaving (false) the tablet's range.
  void tabletProximity(bool entering) { m_isEnteringProximity = entering; }
  bool isPenInProximity() const { return m_isEnteringProximity; }

  // Files dropped on the view: a single file goes to the open-file handler (whose answer is the drop's);
  // several files, or none, are accepted and ignored.
  void setOpenFileHandler(std::function<bool(const std::string&)> handler) { m_openFile = std::move(handler); }
  bool performDragOperation(const std::vector<std::string>& files);
  bool performFileDrop(const std::vector<std::string>& files) override { return performDragOperation(files); }

  // Called when the engine's frame took a new size (the window was resized or went full screen), before the
  // frame that shows it.
  void setFrameChangedHandler(std::function<void()> handler) { m_frameChanged = std::move(handler); }

  void refreshTooltipArea(const appkit::Rect& rect, const std::string& text, int key, bool enable);
  appkit::ToolTipAreas& toolTips() { return m_toolTips; }

  // Keyed rectangles (view coordinates) in which the pointer keeps the arrow cursor (the property bar's
  // strip, a panel...). Adding under a key replaces what the key held.
  void addTrackingArea(const appkit::Rect& rect, const std::string& key);
  void removeTrackingAreaForKey(const std::string& key);
  std::map<std::string, appkit::Rect> trackingAreas() const;

  // The drawing view's tool state (0-9, the drawing view's numbers) decides the cursor outside the tracking
  // areas; the state number for a tool's name ("kDauberyStateDraw"...), -1 for an unknown name.
  static int stateForName(const std::string& name);
  void setGLViewState(int state) { m_glViewState = state; }
  int glViewState() const { return m_glViewState; }
  // Shows the tool's cursor over the view (the arrow while the pointer is in an entered tracking area).
  void setCursorByState();
  // The cursor shown for a tool state (the arrow for a number that is no state), and the arrow itself.
  std::shared_ptr<const appkit::Cursor> cursorForState(int state) const;
  std::shared_ptr<const appkit::Cursor> arrowCursor() const { return m_arrow; }
  // The rectangle of the tracking area the pointer is in (zero when none).
  const appkit::Rect& mouseEnterRect() const { return m_mouseEnterRect; }

  // The view point of an event as the engine's touches take it: y from the top, divided by the zoom.
  stage2d::CCPoint touchPoint(const appkit::Event& e) const;

 protected:
  void engineFrameChanged() override {
    if (m_frameChanged) m_frameChanged();
  }

 private:
  void postPressure(const appkit::Event& e);
  void postRightMouse(const appkit::Event& e, const char* name);
  void notePenFrom(GdkEvent* event);
  void showCursor(const std::shared_ptr<const appkit::Cursor>& cursor);
  void cursorUpdate(const appkit::Point& p);
  // The pointer in view coordinates; false when the view is not on screen.
  bool pointerLocation(appkit::Point* p) const;

  bool m_isEnteringProximity = false;
  std::vector<GdkDevice*> m_pens;  // referenced while their proximity is heard
  appkit::ToolTipAreas m_toolTips;
  std::function<bool(const std::string&)> m_openFile;
  std::function<void()> m_frameChanged;
  struct KeyedArea {
    int id;
    appkit::Rect rect;
  };
  std::map<std::string, KeyedArea> m_trackingAreas;
  int m_glViewState = 3;
  std::vector<std::shared_ptr<const appkit::Cursor>> m_stateCursors;
  std::shared_ptr<const appkit::Cursor> m_arrow = appkit::Cursor::arrow();
  appkit::Rect m_mouseEnterRect;
};

}  // namespace app
