// The tool strip: which button is highlighted after a press, the notifications it posts in order, and
// where the layout puts the buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/ToolPanel.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/gui/CCControlButton.h"
#include "engine/render/CCSprite.h"
#include "engine/scene/CCScene.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

// Only these names are observed. A notification under another name would go unnoticed by the order
// checks, so a new one has to be added here.
const char* const kNames[] = {
    "notificationStateSelection",    "notificationBarLayerPosAppear",  "notificationStateLayerPos",
    "notificationBarTransformAppear", "notificationStateTransformLayer", "notificationBarBrushAppear",
    "notificationStateDraw",          "notificationBarEraserAppear",   "notificationStateEraser",
    "notificationStatePickColor",     "notificationBarTextAppear",     "notificationStateText",
    "notificationBarImageAppear",     "notificationStateImage",        "notificationBarZoomAppear",
    "notificationStateCanvasZoom",    "notificationPlay",              "notificationBarPlayAppear",
};

// Records every tool notification in the order they are posted.
class Heard : public CCObject {
public:
    // Registers one observer for each name, because the callback receives only an object and could
    // not tell which notification called it.
    Heard() {
        for (const char* n : kNames) {
            auto* entry = new Entry(this, n);
            entries_.push_back(entry);
        }
    }
    // Gives up the reference each entry got from new. The entry's destructor removes its observer,
    // which must happen while names still exists, since heard() writes into it through the owner.
    ~Heard() override {
        for (Entry* e : entries_) e->release();
    }
    std::vector<std::string> names;

private:
    // Keeps the name as a bare pointer, which is valid because the names are string literals that
    // live as long as the program.
    struct Entry : CCObject {
        Entry(Heard* owner, const char* name) : owner(owner), name(name) {
            CCNotificationCenter::sharedNotificationCenter()->addObserver(this, callfuncO_selector(Entry::heard), name,
                                                                          nullptr);
        }
        ~Entry() override { CCNotificationCenter::sharedNotificationCenter()->removeObserver(this, name); }
        void heard(CCObject*) { owner->names.push_back(name); }
        Heard* owner;
        const char* name;
    };
    std::vector<Entry*> entries_;
};

class ToolPanelTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        panel = ToolPanel::create();
        panel->setContentSize(CCSize(60, 700));
        scene->addChild(panel);
    }
    // Collects the indices in ascending order, so comparing with a single-element vector also
    // proves that the other nine buttons are off.
    std::vector<int> highlighted() const {
        std::vector<int> on;
        for (int i = 0; i < 10; ++i)
            if (panel->getButton(i)->isHighlighted()) on.push_back(i);
        return on;
    }
    ToolPanel* panel = nullptr;
};

// Presses tools through both entry points, the tool methods and a button handler. The recorder is
// created after the panel is set up, so it hears only the presses.
TEST_F(ToolPanelTest, APressHighlightsItsToolAloneAndAnnouncesBarThenState) {
    Heard heard;
    panel->toolBrush();
    panel->onEraser(panel->getButton(4), CCControlEventTouchUpInside);
    EXPECT_EQ(highlighted(), std::vector<int>{4});
    EXPECT_EQ(heard.names, (std::vector<std::string>{"notificationBarBrushAppear", "notificationStateDraw",
                                                     "notificationBarEraserAppear", "notificationStateEraser"}));

    heard.names.clear();
    // The image tool posts its bar notification on both sides of the state notification, hence
    // three names instead of two.
    panel->toolImage();
    EXPECT_EQ(heard.names, (std::vector<std::string>{"notificationBarImageAppear", "notificationStateImage",
                                                     "notificationBarImageAppear"}));
    heard.names.clear();
    panel->toolSelection();
    EXPECT_EQ(heard.names, std::vector<std::string>{"notificationStateSelection"}) << "no bar for selection";

    // Created just before playback starts, so its single post can only come from toolPlay. The
    // highlight at index 0 is the one left by toolSelection above.
    editortest::BridgeRecorder bridges;
    heard.names.clear();
    panel->toolPlay();
    EXPECT_EQ(highlighted(), std::vector<int>{0}) << "playback keeps the tool's highlight";
    EXPECT_EQ(heard.names, (std::vector<std::string>{"notificationPlay", "notificationBarPlayAppear"}));
    ASSERT_EQ(bridges.posts.size(), 1u);
    EXPECT_EQ(bridges.posts[0].value<std::string>("state"), "kDauberyStatePlay");
}

TEST_F(ToolPanelTest, TheLayoutStacksTheButtonsWithEqualGaps) {
    // The gap is (700 - 500 - 4 - 23) / 13 = 13.31. The lowest button is centred at 25 + 13.31 =
    // 38.31, and the top one at 677 - 13.31 - 25 = 638.69, below the panel bar.
    const float s = 50, b = panel->getPanelBarHeight(), g = (700 - 10 * s - 4 - b) / 13;
    ASSERT_FLOAT_EQ(b, 23);
    EXPECT_NEAR(panel->getButton(9)->getPositionY(), 38.3f, 0.05f);
    EXPECT_NEAR(panel->getButton(0)->getPositionY(), 638.7f, 0.05f);
    EXPECT_NEAR(panel->getButton(8)->getPositionY(), 1.5f * s + 3 * g + 2, 1e-3);
    EXPECT_NEAR(panel->getSeparator(2)->getPositionY(), 4 * s + 6 * g + 3, 1e-3);
    for (int i = 0; i < 10; ++i) {
        EXPECT_FLOAT_EQ(panel->getButton(i)->getPositionX(), 30) << i;
        EXPECT_FLOAT_EQ(panel->getButton(i)->getContentSize().width, s) << i;
    }
    // A real press goes through the touch dispatcher to the button.
    Heard heard;
    // A button's position is in the panel's own space, while the tap is given in world
    // coordinates, so it is converted first.
    tap(panel->convertToWorldSpace(panel->getButton(8)->getPosition()));
    EXPECT_EQ(highlighted(), std::vector<int>{8});
    EXPECT_EQ(heard.names, (std::vector<std::string>{"notificationBarZoomAppear", "notificationStateCanvasZoom"}));
}

}  // namespace
