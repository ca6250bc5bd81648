#pragma once
// The program's OpenGL view: left presses become engine touches (with the pen's pressure posted first while a
// pen is near), right-button presses and drags and the scroll wheel become engine notifications for the
// drawing view and the main view, and keyed tooltip rectangles come from the engine side.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/CCGeometry.h"
#include "engine/platform/EAGLView.h"
#include "kits/appkit/ToolTipAreas.h"
#include "kits/appkit/ViewFileDrop.h"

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

  // A pen entering (true) or leaving (false) the tablet's range.
  void tabletProximity(bool entering) { m_isEnteringProximity = entering; }

  // Files dropped on the view: a single file goes to the open-file handler (whose answer is the drop's);
  // several files, or none, are accepted and ignored.
  void setOpenFileHandler(std::function<bool(const std::string&)> handler) { m_openFile = std::move(handler); }
  bool performDragOperation(const std::vector<std::string>& files);

  void refreshTooltipArea(const appkit::Rect& rect, const std::string& text, int key, bool enable);
  appkit::ToolTipAreas& toolTips() { return m_toolTips; }

  // Keyed rectangles in which the pointer keeps the arrow cursor (the property bar's strip...).
  void addTrackingArea(const appkit::Rect& rect, const std::string& key);
  void removeTrackingAreaForKey(const std::string& key);
  const std::map<std::string, appkit::Rect>& trackingAreas() const { return m_trackingAreas; }

  // The view point of an event as the engine's touches take it: y from the top, divided by the zoom.
  stage2d::CCPoint touchPoint(const appkit::Event& e) const;

 private:
  void postPressure(const appkit::Event& e);
  void postRightMouse(const appkit::Event& e, const char* name);

  bool m_isEnteringProximity = false;
  appkit::ToolTipAreas m_toolTips;
  std::function<bool(const std::string&)> m_openFile;
  std::unique_ptr<appkit::ViewFileDrop> m_drop;
  std::map<std::string, appkit::Rect> m_trackingAreas;
};

}  // namespace app
