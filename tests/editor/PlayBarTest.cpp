/*
 * Presses the buttons of a playback bar and checks the notifications it posts, its labels and
 * images, and how its controls share the width. Requests leave the bar as engine notifications,
 * which the fixture's recorder collects, while progress arrives as a notification that the test
 * posts itself. The layout test measures edges and gaps on bars of two widths.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/PlayBar.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/render/CCProgressTimer.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCScene.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

const char* const kSpeed = "notificationPlaySpeedValue";

// A bar along the bottom of a 640-wide target.
class PlayBarTest : public guitest::GuiTest {
protected:
    int targetWidth() const override { return 640; }
    PlayBar* make(float width) {
        PlayBar* bar = PlayBar::create();
        bar->setContentSize(CCSize(width, 40));
        scene->addChild(bar);
        return bar;
    }
    // A button's position is relative to its parent, so the parent converts it. The press then
    // goes through touch handling and not straight to a handler.
    void press(CCControlButton* button) { tap(button->getParent()->convertToWorldSpace(button->getPosition())); }
    // Compares texture pointers, which works because the cache hands back the same texture for an
    // image it has already loaded. A button without a background for the normal state counts as
    // not showing the image.
    static bool shows(CCControlButton* button, const char* image) {
        CCScale9Sprite* background = button->getBackgroundSpriteForState(CCControlStateNormal);
        return background && background->getCentreSprite()->getTexture() ==
                                 CCTextureCache::sharedTextureCache()->addImage(image);
    }

    // The progress notification is not listed, because it travels towards the bar and is posted by
    // the test.
    editortest::EngineRecorder heard{{kSpeed, "notificationPlayAgain", "notificationPlayOrPause",
                                      "notificationPlayEdit", "notificationPlayExit"}};
};

TEST_F(PlayBarTest, SpeedHalvesAndDoublesWithinOneToThirtyTwo) {
    PlayBar* bar = make(640);
    EXPECT_STREQ(bar->getSpeedLabel()->getString(), "X32");
    std::vector<std::string> labels;
    // Five halvings lead from 32 to 1, so the sixth press hits the limit. It still posts the
    // unchanged 1, and the upward run repeats 32 in the same way.
    for (int i = 0; i < 6; ++i) {
        press(bar->getSpeedDownButton());
        labels.push_back(bar->getSpeedLabel()->getString());
    }
    EXPECT_EQ(heard.values(kSpeed), (std::vector<int>{16, 8, 4, 2, 1, 1}));
    EXPECT_EQ(labels, (std::vector<std::string>{"X16", "X8", "X4", "X2", "X1", "X1"}));
    heard.clear();
    for (int i = 0; i < 6; ++i) press(bar->getSpeedUpButton());
    EXPECT_EQ(heard.values(kSpeed), (std::vector<int>{2, 4, 8, 16, 32, 32}));
    EXPECT_STREQ(bar->getSpeedLabel()->getString(), "X32");

    // Moves the speed to 16 first, so that the reset has something to undo.
    press(bar->getSpeedDownButton());
    bar->reset();
    EXPECT_EQ(bar->getSpeed(), 32);
    EXPECT_STREQ(bar->getSpeedLabel()->getString(), "X32");
}

TEST_F(PlayBarTest, ButtonsPostTheirRequestsAndTheTrackShowsProgress) {
    PlayBar* bar = make(640);
    EXPECT_TRUE(shows(bar->getPlayOrPauseButton(), "property_play_play.png"));
    press(bar->getPlayOrPauseButton());
    EXPECT_TRUE(shows(bar->getPlayOrPauseButton(), "property_play_pause.png"));
    press(bar->getPlayOrPauseButton());
    EXPECT_TRUE(shows(bar->getPlayOrPauseButton(), "property_play_play.png"));

    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationPlayProgressValue",
                                                                       CCInteger::create(40));
    EXPECT_FLOAT_EQ(bar->getProgressTimer()->getPercentage(), 40);
    // Again puts the track back from 40 to 0 at once, without waiting for a progress notification.
    press(bar->getAgainButton());
    EXPECT_FLOAT_EQ(bar->getProgressTimer()->getPercentage(), 0);
    press(bar->getEditButton());
    press(bar->getExitButton());
    EXPECT_EQ(heard.names(),
              (std::vector<std::string>{"notificationPlayOrPause", "notificationPlayOrPause", "notificationPlayAgain",
                                        "notificationPlayEdit", "notificationPlayExit"}));
}

TEST_F(PlayBarTest, ControlsSpreadWithEqualGapsAndANarrowBarShrinksTheTrack) {
    const float bw = CCSprite::create("property_play_again.png")->getContentSize().width;
    const float tw = CCSprite::create("property_play_track.png")->getContentSize().width;
    for (float width : {640.0f, 480.0f}) {
        PlayBar* bar = make(width);
        // Positions are centres, so half a button width is taken off to reach the left edge. This
        // first gap is the measure for the others: after the exit button and between the track and
        // the edit button.
        const float gap = bar->getSpeedDownButton()->getPositionX() - bw / 2 - bar->getFirstSeparatorPositionX();
        const float exitRight = bar->getExitButton()->getPositionX() + bw / 2;
        EXPECT_FLOAT_EQ(exitRight + gap, width) << width;
        const CCRect track = bar->getTrack()->boundingBox();
        EXPECT_FLOAT_EQ(bar->getEditButton()->getPositionX() - bw / 2 - track.getMaxX(), gap) << width;
        EXPECT_FLOAT_EQ(bar->getProgressTimer()->boundingBox().size.width, track.size.width) << width;
        // At 640 the track keeps its image width and the spare room goes into the gaps. At 480 the
        // gaps stop at 30 and the track gives up the rest, with the progress timer scaled to
        // match.
        if (width == 640) {
            EXPECT_GT(gap, 30);
            EXPECT_FLOAT_EQ(track.size.width, tw);
        } else {
            EXPECT_FLOAT_EQ(gap, 30) << "a narrow bar keeps gaps of 30";
            EXPECT_LT(track.size.width, tw);
        }
        // Setting the same size again runs the layout a second time, which must not add a second
        // set of controls.
        bar->setContentSize(CCSize(width, 40));
        EXPECT_EQ(bar->getChildrenCount(), 12u) << "background, separator, icon, six buttons, label, track, timer";
        bar->removeFromParent();
    }
}

}  // namespace
