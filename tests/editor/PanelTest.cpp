/*
 * Drives a panel with simulated touches and checks dragging, the close and done buttons, tooltips,
 * mouse tracking and the layout of its title bar. The fixture hangs a sized and positioned panel
 * on a host layer, and touches given in world coordinates travel through the scene to the bar.
 * Results come back through the recording delegate, through the bridge recorder that collects
 * tooltips and posts, and through the panel's own geometry.
 */
#include <gtest/gtest.h>

#include <vector>

#include "editor/CIPanel.h"
#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/scene/CCScene.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;
using stage2d::extension::CCScale9Sprite;

namespace {

// Logs the callback name and sender in order and does nothing else. The panel therefore stays on
// screen after a close, and the same test can still tap done.
class Delegate : public CIPanelDelegate {
public:
    void closePanel(CCNode* p) override { calls.push_back({"close", p}); }
    void minimizePanel(CCNode* p) override { calls.push_back({"minimize", p}); }
    void resizePanel(CCNode* p) override { calls.push_back({"resize", p}); }
    void donePanel(CCNode* p) override { calls.push_back({"done", p}); }
    std::vector<std::pair<std::string, CCNode*>> calls;
};

// A 100 x 80 panel at (50, 40) on a 320 x 240 view: the bar spans y 97..120, the allowed origins are
// (0..220, 0..110).
class PanelTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        panel = new CIPanel();
        ASSERT_TRUE(panel->init());
        panel->autorelease();
        panel->setClassName("TestPanel");
        panel->setContentSize(CCSize(100, 80));
        panel->setPanelDelegate(&delegate);
        panel->setPosition(CCPoint(50, 40));
        host = CCLayer::create();
        scene->addChild(host);
        // This call, not addChild, puts the panel in the tree. As the detach test shows, it also
        // posts addMouseTrackingArea.
        panel->setParentLayer(host);
    }
    CCLayer* host = nullptr;
    CIPanel* panel = nullptr;
    Delegate delegate;
};

TEST_F(PanelTest, TheBarDragsThePanelAndDropsMovesThatWouldLeaveTheArea) {
    auto expectAt = [&](float x, float y, const char* what) {
        EXPECT_NEAR(panel->getPosition().x, x, 1e-3) << what;
        EXPECT_NEAR(panel->getPosition().y, y, 1e-3) << what;
    };
    // The first move shifts the touch by (10, 10), taking the origin from (50, 40) to (60, 50). A
    // dropped move still becomes the reference for the next one: 190 to 180 gives -10, so y goes
    // from 50 to 40.
    touchBegin(1, CCPoint(100, 110));
    touchMove(1, CCPoint(110, 120));
    expectAt(60, 50, "moved by the touch");
    touchMove(1, CCPoint(110, 190));
    expectAt(60, 50, "y 120 is above 110: dropped whole, not clamped");
    touchMove(1, CCPoint(110, 180));
    expectAt(60, 40, "measured from the last touch, so no jump back");
    touchMove(1, CCPoint(-100, 180));
    expectAt(60, 40, "left of 0: dropped");
    touchMove(1, CCPoint(-90, 170));
    expectAt(70, 30, "from the new touch again");
    touchEnd(1, CCPoint(-90, 170));
    // Below the bar the panel swallows the touch without moving.
    touchBegin(1, CCPoint(100, 60));
    touchMove(1, CCPoint(110, 70));
    touchEnd(1, CCPoint(110, 70));
    expectAt(70, 30, "below the bar nothing moves");
}

TEST_F(PanelTest, CloseAndDoneReachTheDelegateAndTooltipsFollow) {
    editortest::BridgeRecorder recorder;
    CCLayer* control = CCLayer::create();
    control->setContentSize(CCSize(10, 10));
    control->setPosition(CCPoint(20, 20));
    panel->addChild(control);
    panel->addToolTip(control, "Control");
    // Moving the panel has to send the tooltip again at its new place: 60 + 20 = 80 across and 40
    // + 20 = 60 up.
    panel->setPositionX(60);
    ASSERT_FALSE(recorder.toolTips.empty());
    EXPECT_FLOAT_EQ(recorder.toolTips.back().x, 80);
    EXPECT_FLOAT_EQ(recorder.toolTips.back().y, 60);
    EXPECT_TRUE(recorder.toolTips.back().show);

    CIPanelBar* bar = panel->getPanelBar();
    // Button positions are in the bar's own space, so the bar converts them to the world points
    // that tap() needs.
    const CCPoint close = bar->convertToWorldSpace(bar->getCloseButton()->getPosition());
    const CCPoint done = bar->convertToWorldSpace(bar->getDoneButton()->getPosition());
    tap(close);
    EXPECT_FALSE(recorder.toolTips.back().show) << "closing hides the tooltips";
    tap(done);
    EXPECT_EQ(delegate.calls, (std::vector<std::pair<std::string, CCNode*>>{{"close", panel}, {"done", panel}}));

    recorder.posts.clear();
    // Disabling takes the panel off its host, which gives up the host's reference. The test holds
    // its own until setParentLayer attaches the panel again.
    panel->retain();
    panel->enable(false);
    EXPECT_EQ(panel->getParent(), nullptr);
    ASSERT_EQ(recorder.posts.size(), 1u);
    EXPECT_EQ(recorder.posts[0].name, "removeMouseTrackingArea");
    EXPECT_EQ(recorder.posts[0].value<std::string>("key"), "TestPanel");
    panel->setParentLayer(host);
    panel->release();
    EXPECT_EQ(panel->getParent(), host);
    EXPECT_EQ(recorder.posts.back().name, "addMouseTrackingArea");
    EXPECT_EQ(recorder.posts.back().value<float>("width"), 100);
}

TEST_F(PanelTest, ARepeatedLayoutReplacesTheBackgrounds) {
    // SetUp has already laid the panel out once, so the next size is a second layout. An equal
    // child count shows that old backgrounds do not pile up.
    const unsigned int children = panel->getChildrenCount();
    panel->setContentSize(CCSize(120, 90));
    EXPECT_EQ(panel->getChildrenCount(), children);
    EXPECT_FLOAT_EQ(panel->getPanelBar()->getPositionY(), 90 - 23);
}

TEST_F(PanelTest, TheSlimStyleHasATwentyPointBar) {
    panel->setStyle(kPanelStyleSlim);
    // With the slim style the bar starts at 90 - 20 = 70, where the default bar of 23 would start
    // at 67.
    panel->setContentSize(CCSize(120, 90));
    EXPECT_FLOAT_EQ(panel->getPanelBarHeight(), 20);
    EXPECT_FLOAT_EQ(panel->getPanelBar()->getPositionY(), 90 - 20);
    EXPECT_FLOAT_EQ(panel->getPanelBar()->getContentSize().height, 20);
}

TEST_F(PanelTest, TheTitleBarIsStretchedWithCapsOnThreeEdges) {
    CCScale9Sprite* background = panel->getPanelBar()->getBackground();
    ASSERT_NE(background, nullptr);
    const CCSize image = background->getOriginalSize();
    // The stretchable middle starts 5 in from the left and ends 5 short of the right, and its
    // height is 5 less than the image. The edge at y 0 therefore has no cap.
    const CCRect caps = background->getCapInsets();
    EXPECT_FLOAT_EQ(caps.origin.x, 5);
    EXPECT_FLOAT_EQ(caps.origin.y, 0);
    EXPECT_FLOAT_EQ(caps.size.width, image.width - 10);
    EXPECT_FLOAT_EQ(caps.size.height, image.height - 5);
    EXPECT_FLOAT_EQ(background->getPreferredSize().width, 100);
    EXPECT_FLOAT_EQ(background->getPreferredSize().height, 23);
    EXPECT_FLOAT_EQ(background->getPositionX(), 50);
    EXPECT_FLOAT_EQ(background->getPositionY(), 11.5f);
}

}  // namespace
