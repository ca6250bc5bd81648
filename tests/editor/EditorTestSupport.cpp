#include "tests/editor/EditorTestSupport.h"

#include "editor/Bridges.h"

namespace editortest {

BridgeRecorder::BridgeRecorder() {
    observer_ = appkit::NotificationCenter::defaultCenter().addObserver(
        this, "", nullptr, [this](const appkit::Notification& n) { posts.push_back(n); });
    bridge::setToolTipHandler([this](int key, bool show, float x, float y, float w, float h,
                                     const std::string& text) {
        toolTips.push_back({key, show, x, y, w, h, text});
    });
}

BridgeRecorder::~BridgeRecorder() {
    appkit::NotificationCenter::defaultCenter().removeObserver(observer_);
    bridge::setToolTipHandler(nullptr);
}

TouchRecorder* TouchRecorder::create(int priority) {
    TouchRecorder* layer = new TouchRecorder();
    layer->init();
    layer->setTouchMode(stage2d::kCCTouchesOneByOne);
    layer->setTouchPriority(priority);
    layer->setTouchEnabled(true);
    layer->autorelease();
    return layer;
}

}  // namespace editortest
