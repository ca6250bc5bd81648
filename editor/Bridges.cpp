/*
 * Packs each call's arguments into a notification with no object and posts it on the default
 * centre, so the names and keys here must match what the observers expect. Tooltip calls bypass
 * the centre and go straight to one stored handler.
 */
#include "editor/Bridges.h"

#include <utility>

#include "kits/appkit/NotificationCenter.h"

namespace bridge {

namespace {

// Main thread only, like every bridge call.
ToolTipHandler& toolTipHandler() {
    // Created on first use, so it is ready however early a handler is installed.
    static ToolTipHandler handler;
    return handler;
}

void post(const char* name, appkit::UserInfo info = {}) {
    appkit::NotificationCenter::defaultCenter().post(name, nullptr, std::move(info));
}

// Building a std::string from a null pointer is undefined, so null is sent as an empty string.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

void closePanel(int which) {
    static const char* const names[] = {"closeToolPanel", "closeColorPanel", "closeLayerPanel"};
    if (which < 0 || which > 2) return;
    post(names[which]);
}

void refreshToolTipArea(int key, int show, float x, float y, float width, float height, std::string text) {
    const ToolTipHandler& handler = toolTipHandler();
    // Calling an empty std::function throws, hence the test.
    if (handler) handler(key, show != 0, x, y, width, height, text);
}

void addMouseTrackingArea(const char* key, float x, float y, float width, float height) {
    post("addMouseTrackingArea",
         {{"key", text(key)}, {"x", x}, {"y", y}, {"width", width}, {"height", height}});
}

void removeMouseTrackingArea(const char* key) { post("removeMouseTrackingArea", {{"key", text(key)}}); }

void setDauberyState(const char* state) { post("setDauberyState", {{"state", text(state)}}); }

void importBackgroundImage() { post("importBackgroundImage"); }

void clearLayer() { post("clearLayer"); }

void setWindowTitle(const char* title) { post("setWindowTitle", {{"title", text(title)}}); }

void alertApplyTransform() { post("alertApplyTransform"); }

void setToolTipHandler(ToolTipHandler handler) { toolTipHandler() = std::move(handler); }

}  // namespace bridge
