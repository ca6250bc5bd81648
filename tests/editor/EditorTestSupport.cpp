/*
 * Implements the recorders that let editor tests see what widgets send out. BridgeRecorder copies
 * AppKit notifications and tooltip calls into vectors, while EngineRecorder gives each engine
 * notification name its own listener and gathers what they hear in one ordered list. Both hook
 * into shared objects on construction and unhook on destruction, so they must outlive the actions
 * they observe. The rest finds a point on a slider's track and builds the touch-claiming layer.
 */
#include "tests/editor/EditorTestSupport.h"

#include <utility>

#include "editor/Bridges.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/gui/CCControlSlider.h"
#include "engine/render/CCSprite.h"

namespace editortest {

BridgeRecorder::BridgeRecorder() {
    observer_ = appkit::NotificationCenter::defaultCenter().addObserver(
        this, "", nullptr, [this](const appkit::Notification& n) { posts.push_back(n); });
    // There is one handler slot, cleared to null on destruction without restoring a previous
    // handler, so two recorders must not overlap. Both lambdas capture this, so the object has to
    // stay where it was built.
    bridge::setToolTipHandler([this](int key, bool show, float x, float y, float w, float h,
                                     const std::string& text) {
        toolTips.push_back({key, show, x, y, w, h, text});
    });
}

BridgeRecorder::~BridgeRecorder() {
    appkit::NotificationCenter::defaultCenter().removeObserver(observer_);
    bridge::setToolTipHandler(nullptr);
}

// The selector receives only the payload and not the notification's name, so each name needs a
// listener that knows it.
class EngineRecorder::Listener : public stage2d::CCObject {
public:
    Listener(EngineRecorder* owner, std::string name) : owner_(owner), name_(std::move(name)) {}
    void heard(stage2d::CCObject* object) {
        auto* integer = dynamic_cast<stage2d::CCInteger*>(object);
        // Retained so that the pointer in the list stays valid after the poster lets go; clear()
        // does the matching release.
        if (object) object->retain();
        owner_->heard.push_back({name_, integer ? integer->getValue() : 0, object});
    }
    const std::string& name() const { return name_; }

private:
    EngineRecorder* owner_;
    std::string name_;
};

EngineRecorder::EngineRecorder(std::vector<std::string> names) {
    for (std::string& name : names) {
        // The name is moved into the listener, so the registration below reads it from there; the
        // loop variable no longer holds it. Behind a unique_ptr the listener keeps its address
        // when the vector grows.
        listeners_.push_back(std::make_unique<Listener>(this, std::move(name)));
        stage2d::CCNotificationCenter::sharedNotificationCenter()->addObserver(
            listeners_.back().get(), callfuncO_selector(Listener::heard), listeners_.back()->name().c_str(),
            nullptr);
    }
}

EngineRecorder::~EngineRecorder() {
    // Unregisters before clearing, so nothing can be added to the list, and retained, after the
    // last release.
    for (auto& listener : listeners_) {
        stage2d::CCNotificationCenter::sharedNotificationCenter()->removeObserver(listener.get(),
                                                                                  listener->name().c_str());
    }
    clear();
}

void EngineRecorder::clear() {
    for (Heard& h : heard) {
        if (h.object) h.object->release();
    }
    heard.clear();
}

std::vector<std::string> EngineRecorder::names() const {
    std::vector<std::string> out;
    for (const Heard& h : heard) out.push_back(h.name);
    return out;
}

std::vector<int> EngineRecorder::values(const std::string& name) const {
    std::vector<int> out;
    for (const Heard& h : heard) {
        // A payload that is not a CCInteger still contributes its 0, so the result has one entry
        // per post of that name.
        if (h.name == name) out.push_back(h.value);
    }
    return out;
}

stage2d::CCPoint trackPoint(stage2d::extension::CCControlSlider* slider, float fraction) {
    // Uses the background sprite's width as the track length, at half the slider's height. A 200
    // wide track and fraction 0.25 give x = 50 before the conversion to world space; the fraction
    // is not clamped.
    const stage2d::CCSize track = slider->getBackgroundSprite()->getContentSize();
    return slider->convertToWorldSpace(
        stage2d::CCPoint(fraction * track.width, slider->getContentSize().height / 2));
}

TouchRecorder* TouchRecorder::create(int priority) {
    TouchRecorder* layer = new TouchRecorder();
    layer->init();
    // One-by-one mode delivers touches through ccTouchBegan, which does the counting. Mode and
    // priority are in place before touches are enabled.
    layer->setTouchMode(stage2d::kCCTouchesOneByOne);
    layer->setTouchPriority(priority);
    layer->setTouchEnabled(true);
    // The caller gets an autoreleased layer and must add it to a scene to keep it.
    layer->autorelease();
    return layer;
}

}  // namespace editortest
