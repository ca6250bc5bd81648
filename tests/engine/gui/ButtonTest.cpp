/*
 * Drives a CCControlButton through simulated touches and checks the events it sends, its zoom, the
 * size of its background, and the title, colour and background shown in each state. The fixture
 * puts one button at (160, 120) and registers a listener for its touch events. The touch helpers
 * change the button's state, while step() lets time pass so that the zoom can run. Checks on the
 * scale therefore need steps first, whereas checks on the state and the events do not.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/CCString.h"
#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/render/CCSpriteBatchNode.h"
#include "engine/scene/CCScene.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

// Keeps the plain event numbers in order of arrival, so that a test can compare the whole stream
// in one go.
class Events : public CCObject {
public:
    void heard(CCObject*, unsigned int event) { events.push_back(event); }
    std::vector<unsigned int> events;
};

// The low eight bits cover the events 1 to 128 that the tests expect.
const unsigned int kAllTouchEvents = 0xFF;

class ButtonTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        label = CCLabelTTF::create("Go", "Helvetica", 20);
        button = CCControlButton::create(label, background());
        // A fatal check, since the lines below would otherwise use a null button.
        ASSERT_NE(button, nullptr);
        button->setPosition(CCPoint(160, 120));
        button->addTargetWithActionForControlEvents(&events, cccontrol_selector(Events::heard), kAllTouchEvents);
        scene->addChild(button);
    }
    CCScale9Sprite* background() {
        CCScale9Sprite* sprite = CCScale9Sprite::create();
        sprite->initWithBatchNode(CCSpriteBatchNode::createWithTexture(solidTexture(30, 30, {90, 90, 90, 255}), 9),
                                  CCRectZero, CCRectZero);
        return sprite;
    }
    CCLabelTTF* label = nullptr;
    CCControlButton* button = nullptr;
    Events events;
};

TEST_F(ButtonTest, ADragOutAndBackSendsTheEventStreamAndAPressZooms) {
    const CCSize size = button->getContentSize();
    // The outside point lies a full button width to the right of the button's position, so it
    // clears the button whatever width the font gives the title.
    const CCPoint inside(160, 120), outside(160 + size.width, 120);
    touchBegin(1, inside);
    EXPECT_EQ(button->getState(), CCControlStateHighlighted);
    step(0.05f);  // the zoom's first (zero) tick
    step(0.05f);
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);
    touchMove(1, outside);
    EXPECT_FALSE(button->isHighlighted());
    touchMove(1, CCPoint(outside.x + 5, 120));
    touchMove(1, inside);
    EXPECT_TRUE(button->isHighlighted());
    touchMove(1, CCPoint(162, 121));
    touchEnd(1, CCPoint(162, 121));
    // In order: 1 for the press, 16 for leaving, 4 for the move outside, 8 for coming back, 2 for
    // the move inside and 32 for the release inside.
    EXPECT_EQ(events.events, (std::vector<unsigned int>{1, 16, 4, 8, 2, 32}));
    EXPECT_EQ(button->getState(), CCControlStateNormal);
    step(0.05f, 3);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);

    events.events.clear();
    touchBegin(1, inside);
    touchEnd(1, outside);
    touchBegin(2, inside);
    touchCancel(2, inside);
    // A release outside reports 64 instead of 32, and a cancelled touch ends with 128. The second
    // touch uses a new id.
    EXPECT_EQ(events.events, (std::vector<unsigned int>{1, 64, 1, 128}));

    // A selected button does not grow.
    button->setSelected(true);
    touchBegin(1, inside);
    step(0.05f, 3);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    touchEnd(1, inside);
}

TEST_F(ButtonTest, TheBackgroundHugsTheTitleOrTakesThePreferredSize) {
    const CCSize title = label->getContentSize();
    ASSERT_GT(title.width, 0);
    CCScale9Sprite* back = button->getBackgroundSprite();
    // A background that hugs its title is 16 wider and 4 higher than the title.
    EXPECT_FLOAT_EQ(back->getContentSize().width, title.width + 16);
    EXPECT_FLOAT_EQ(back->getContentSize().height, title.height + 4);
    EXPECT_TRUE(button->getContentSize().equals(back->getContentSize()));

    // Setting a preferred size turns hugging off. The zero height means no preference, so the
    // title's own height is used, without the extra 4.
    button->setPreferredSize(CCSize(100, 0));
    EXPECT_FALSE(button->getAdjustBackgroundImage());
    EXPECT_FLOAT_EQ(back->getContentSize().width, 100);
    EXPECT_FLOAT_EQ(back->getContentSize().height, title.height);
    // With zero in both directions the background hugs the title again, margins included.
    button->setPreferredSize(CCSizeZero);
    EXPECT_FLOAT_EQ(back->getContentSize().width, title.width + 16);
}

TEST_F(ButtonTest, StatesWithoutTheirOwnPartsShowNormals) {
    CCScale9Sprite* normalBack = button->getBackgroundSprite();
    touchBegin(1, CCPoint(160, 120));
    EXPECT_STREQ(label->getString(), "Go") << "normal's title in the highlighted state";
    // The fallback hands out the very sprite of the normal state, not a copy of it.
    EXPECT_EQ(button->getBackgroundSprite(), normalBack);
    touchEnd(1, CCPoint(160, 120));

    button->setTitleForState(CCString::create("Pressed"), CCControlStateHighlighted);
    button->setTitleColorForState(ccc3(255, 0, 0), CCControlStateHighlighted);
    EXPECT_STREQ(label->getString(), "Go") << "not the current state: nothing changes yet";
    touchBegin(1, CCPoint(160, 120));
    EXPECT_STREQ(label->getString(), "Pressed");
    // Green tells the two colours apart: it is 0 in the red set for the highlighted state and 255
    // in the normal one.
    EXPECT_EQ(label->getColor().g, 0);
    touchEnd(1, CCPoint(160, 120));
    EXPECT_STREQ(label->getString(), "Go");
    EXPECT_EQ(label->getColor().g, 255);

    button->setEnabled(false);
    EXPECT_EQ(button->getState(), CCControlStateDisabled);
    EXPECT_EQ(button->getBackgroundSprite(), normalBack);
    touchBegin(1, CCPoint(160, 120));
    touchEnd(1, CCPoint(160, 120));
    // The two taps before disabling sent two events each, press and release, which makes 4. The
    // tap on the disabled button adds none.
    EXPECT_EQ(events.events.size(), 4u) << "a disabled button claims no touch";
}

TEST_F(ButtonTest, WithoutALabelOrABackgroundThereIsNoButton) {
    EXPECT_EQ(CCControlButton::create(nullptr, background()), nullptr);
    // A plain node compiles as the label argument, so this refusal has to happen at run time.
    EXPECT_EQ(CCControlButton::create(CCNode::create(), background()), nullptr);
    EXPECT_EQ(CCControlButton::create(CCLabelTTF::create("x", "Helvetica", 12), nullptr), nullptr);
    CCControlButton* plain = CCControlButton::create("Title", "Helvetica", 12);
    ASSERT_NE(plain, nullptr);
    // No title or font was set for the highlighted or disabled state, so both getters fall back to
    // what create() was given.
    EXPECT_STREQ(plain->getTitleTTFForState(CCControlStateHighlighted), "Helvetica");
    EXPECT_STREQ(plain->getTitleForState(CCControlStateDisabled)->getCString(), "Title");
}

}  // namespace
