// Test support for the editor widgets: a recorder of bridge notifications and tooltip calls, and a layer
// below the widgets that records the touches they let through.
#ifndef QUELLANE_TESTS_EDITOR_EDITORTESTSUPPORT_H
#define QUELLANE_TESTS_EDITOR_EDITORTESTSUPPORT_H

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/foundation/CCGeometry.h"
#include "engine/scene/CCLayer.h"
#include "kits/appkit/NotificationCenter.h"

namespace stage2d::extension {
class CCControlSlider;
}

namespace editortest {

// A colour as red, green and blue bytes, comparable and printable in expectations.
struct Colour {
    int r, g, b;
    bool operator==(const Colour& o) const { return r == o.r && g == o.g && b == o.b; }
};
inline std::ostream& operator<<(std::ostream& os, const Colour& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

struct ToolTipCall {
    int key;
    bool show;
    float x, y, width, height;
    std::string text;
};

// Installs itself as the tooltip handler and observes every AppKit notification while it lives.
class BridgeRecorder {
public:
    BridgeRecorder();
    ~BridgeRecorder();
    std::vector<appkit::Notification> posts;
    std::vector<ToolTipCall> toolTips;

private:
    appkit::NotificationCenter::ObserverId observer_;
};

// Records the engine notifications of the given names while it lives: the name and, for a CCInteger
// payload, its value (else 0); the payloads are held until it goes.
class EngineRecorder {
public:
    struct Heard {
        std::string name;
        int value;
        stage2d::CCObject* object;
    };
    explicit EngineRecorder(std::vector<std::string> names);
    ~EngineRecorder();
    EngineRecorder(const EngineRecorder&) = delete;
    EngineRecorder& operator=(const EngineRecorder&) = delete;
    // The names heard, in order, and the integer values heard under one name.
    std::vector<std::string> names() const;
    std::vector<int> values(const std::string& name) const;
    // Forgets (and lets go of) what was heard.
    void clear();

    std::vector<Heard> heard;  // read it; clear() empties it

private:
    class Listener;
    std::vector<std::unique_ptr<Listener>> listeners_;
};

// A point of a horizontal slider's track at the given fraction of its length, in world space.
stage2d::CCPoint trackPoint(stage2d::extension::CCControlSlider* slider, float fraction);

// Claims every touch at a priority below the widgets' (asked after them).
class TouchRecorder : public stage2d::CCLayer {
public:
    static TouchRecorder* create(int priority);
    bool ccTouchBegan(stage2d::CCTouch*, stage2d::CCEvent*) override {
        ++began;
        return true;
    }
    int began = 0;
};

}  // namespace editortest

#endif
