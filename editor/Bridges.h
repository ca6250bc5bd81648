// The engine side's way to the AppKit side: each call posts a named notification on the AppKit notification
// centre, which the application controller observes; the tooltip call goes to a handler the controller
// installs. All of them run on the main thread and deliver before they return.
//
// The dictionary payloads travel as the notification's user info under the keys given below (the centre's
// object is only an identity used to match observers).
#ifndef QUELLANE_EDITOR_BRIDGES_H
#define QUELLANE_EDITOR_BRIDGES_H

#include <functional>
#include <string>

namespace bridge {

// "closeToolPanel" (0), "closeColorPanel" (1), "closeLayerPanel" (2); nothing for any other value.
void closePanel(int which);
// Shows (show != 0), updates or removes the tooltip area stored under key.
void refreshToolTipArea(int key, int show, float x, float y, float width, float height, std::string text);
// "addMouseTrackingArea" with {"key": std::string, "x", "y", "width", "height": float}.
void addMouseTrackingArea(const char* key, float x, float y, float width, float height);
// "removeMouseTrackingArea" with {"key": std::string}.
void removeMouseTrackingArea(const char* key);
// "setDauberyState" with {"state": std::string}.
void setDauberyState(const char* state);
void importBackgroundImage();
void clearLayer();
// "setWindowTitle" with {"title": std::string}.
void setWindowTitle(const char* title);
void alertApplyTransform();

// The receiver of refreshToolTipArea: (key, show, x, y, width, height, text). Without one the call does
// nothing. An empty function removes the handler.
using ToolTipHandler = std::function<void(int, bool, float, float, float, float, const std::string&)>;
void setToolTipHandler(ToolTipHandler handler);

}  // namespace bridge

#endif
