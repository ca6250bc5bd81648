/*
 * Checks which tooltip rectangles reach the platform bridge, how tooltip items are looked up and
 * removed, and how identifiers are handed out. A tooltip list is bound to an owner layer, and its
 * rectangles are worked out at each refresh, so the owner may move after the items are added. The
 * bridge recorder must be alive during a refresh for the calls to be seen.
 */
#include <gtest/gtest.h>

#include "editor/CIToolTip.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScene.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;

namespace {

class ToolTipTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        owner = CCLayer::create();
        owner->setPosition(CCPoint(40, 30));
        control = CCLayer::create();
        control->setContentSize(CCSize(20, 10));
        control->setPosition(CCPoint(5, 6));
        owner->addChild(control);
    }
    CCLayer* owner = nullptr;
    CCLayer* control = nullptr;
};

TEST_F(ToolTipTest, RefreshSendsWorldRectanglesThatFollowTheOwner) {
    // The owner still stands at (40, 30) when the items are added, so stored world positions would
    // show up as wrong values later.
    CIToolTip tips(owner);
    CCRect fixed(1, 2, 30, 40);
    tips.AddToolTip(control, "Close");
    tips.AddToolTipRect(&fixed, "Title");
    TOOLTIP_ITEM first, second;
    ASSERT_EQ(tips.GetItemInfo(0, first), 0);
    ASSERT_EQ(tips.GetItemInfo(1, second), 0);

    editortest::BridgeRecorder recorder;
    tips.Refresh(true);
    EXPECT_TRUE(recorder.toolTips.empty()) << "the owner is not in the scene";

    scene->addChild(owner);
    owner->setPosition(CCPoint(100, 50));
    // Two refreshes over two items give four calls, in item order. With the owner at (100, 50),
    // the control at (5, 6) lands at (105, 56) and the fixed rectangle at (101, 52).
    tips.Refresh(true);
    tips.Refresh(false);
    ASSERT_EQ(recorder.toolTips.size(), 4u);
    const editortest::ToolTipCall& c = recorder.toolTips[0];
    EXPECT_EQ(c.key, first.id);
    EXPECT_TRUE(c.show);
    EXPECT_FLOAT_EQ(c.x, 105);
    EXPECT_FLOAT_EQ(c.y, 56);
    EXPECT_FLOAT_EQ(c.width, 20);
    EXPECT_FLOAT_EQ(c.height, 10);
    EXPECT_EQ(c.text, "Close");
    const editortest::ToolTipCall& r = recorder.toolTips[1];
    EXPECT_EQ(r.key, second.id);
    EXPECT_FLOAT_EQ(r.x, 101);
    EXPECT_FLOAT_EQ(r.y, 52);
    EXPECT_FLOAT_EQ(r.width, 30);
    EXPECT_FLOAT_EQ(r.height, 40);
    EXPECT_FALSE(recorder.toolTips[2].show);
    EXPECT_EQ(recorder.toolTips[3].key, second.id);
}

TEST_F(ToolTipTest, LookUpsAndRemovalsRefuseBadIndices) {
    CIToolTip tips(owner);
    tips.AddToolTip(control, "Same");
    tips.AddToolTip(nullptr, "Other");
    tips.AddToolTip(control, "Same");
    EXPECT_EQ(tips.GetItemFromContrle(control), 0);
    EXPECT_EQ(tips.GetItemFromString("Same", 1), 2);
    // Item 2 does match the text, so the -1 shows that the second argument is not an index at
    // which the search starts inclusively.
    EXPECT_EQ(tips.GetItemFromString("Same", 2), -1);
    TOOLTIP_ITEM item;
    item.id = -42;
    // Tries one below the first index and one past the last. The marker -42 must survive, as a
    // refused lookup leaves the caller's item untouched.
    for (int bad : {-1, tips.GetCount()}) {
        EXPECT_EQ(tips.GetItemInfo(bad, item), -1) << bad;
        EXPECT_EQ(tips.RemoveToolTip(bad), -1) << bad;
    }
    EXPECT_EQ(item.id, -42);
    EXPECT_EQ(tips.GetCount(), 3);
    // Removal closes the gap: the second "Same" moves from index 2 to 1.
    EXPECT_EQ(tips.RemoveToolTip(0), 0);
    EXPECT_EQ(tips.GetItemFromString("Same", 0), 1);
}

// The counter is shared by the whole program, so the test starts from whatever value it has
// reached and walks up to the limit, which can take almost 16.8 million calls.
TEST(ToolTipGuid, WrapsToZeroAfterTheLargestIdentifier) {
    int id = getGUID();
    while (id != 16777216) {
        const int next = getGUID();
        ASSERT_EQ(next, id + 1);
        id = next;
    }
    EXPECT_EQ(getGUID(), 0);
    EXPECT_EQ(getGUID(), 1);
}

}  // namespace
