/*
 * Checks a 200 by 40 bar placed at (20, 100) in a scene, over a touch recorder added before it. A
 * tap counts as claimed when the recorder sees no touch begin, and as passed on when it sees one.
 * The other test lays the bar out a second time and measures the two children it then holds.
 */
#include <gtest/gtest.h>

#include "editor/CIBar.h"
#include "engine/render/CCSprite.h"
#include "engine/scene/CCScene.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;

namespace {

class BarTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        below = editortest::TouchRecorder::create(10);
        scene->addChild(below);
        bar = CIBar::create();
        bar->setPosition(CCPoint(20, 100));
        bar->setContentSize(CCSize(200, 40));
        scene->addChild(bar);
    }
    editortest::TouchRecorder* below = nullptr;
    CIBar* bar = nullptr;
};

TEST_F(BarTest, ClaimsTouchesOnItsEdgesAndPassesOnOutside) {
    const struct {
        CCPoint at;
        bool claimed;
    } cases[] = {
        {{20, 100}, true},  {{220, 140}, true}, {{120, 120}, true},
        {{19, 120}, false}, {{221, 120}, false}, {{120, 141}, false}, {{120, 99}, false},
    };
    for (const auto& c : cases) {
        // The recorder is shared by all cases, so its count restarts before each tap.
        below->began = 0;
        tap(c.at);
        EXPECT_EQ(below->began, c.claimed ? 0 : 1) << c.at.x << "," << c.at.y;
    }
}

// SetUp has already sized the bar once, so a count of two shows that the second layout adds no
// further pair. The casts rely on the background coming before the separator.
TEST_F(BarTest, ARepeatedLayoutReplacesTheBackgroundAndSeparator) {
    bar->setContentSize(CCSize(300, 50));
    ASSERT_EQ(bar->getChildrenCount(), 2u);
    CCSprite* bg = static_cast<CCSprite*>(bar->getChildren()->objectAtIndex(0));
    CCSprite* sep = static_cast<CCSprite*>(bar->getChildren()->objectAtIndex(1));
    EXPECT_FLOAT_EQ(bg->boundingBox().size.width, 300);
    EXPECT_FLOAT_EQ(bg->boundingBox().size.height, 53) << "3 points taller than the bar";
    EXPECT_FLOAT_EQ(sep->boundingBox().size.height, 40) << "10 points shorter";
    EXPECT_FLOAT_EQ(sep->getPositionX(), bar->getFirstSeparatorPositionX());
    EXPECT_FLOAT_EQ(sep->getPositionY(), 28);
}

}  // namespace
