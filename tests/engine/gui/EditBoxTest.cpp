#include <gtest/gtest.h>

#include "engine/gui/CCEditBox.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/render/CCSpriteBatchNode.h"
#include "engine/scene/CCScene.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

class EditBoxTest : public guitest::GuiTest {};

// Headless there is no EAGLView to lay a text field over: the box works on without one.
TEST_F(EditBoxTest, WithoutAGLViewTheBoxHasNoFieldAndOnlyStoresItsSettings) {
    CCScale9Sprite* background = CCScale9Sprite::create();
    background->initWithBatchNode(CCSpriteBatchNode::createWithTexture(solidTexture(4, 4, {90, 90, 90, 255}), 9),
                                  CCRectZero, CCRectZero);
    CCEditBox* box = CCEditBox::create(CCSize(200, 30), background);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getImpl(), nullptr);
    EXPECT_TRUE(box->getContentSize().equals(CCSize(200, 30)));
    EXPECT_FALSE(box->getZoomOnTouchDown());
    box->setText("kept");
    box->setPlaceHolder("hint");
    box->setFont("Helvetica", 12);
    box->setFontColor(ccc3(1, 2, 3));
    box->setMaxLength(8);
    EXPECT_STREQ(box->getText(), "");
    EXPECT_STREQ(box->getPlaceHolder(), "hint");
    EXPECT_EQ(box->getMaxLength(), 8);
    box->setPosition(CCPoint(160, 120));
    scene->addChild(box);
    tap(CCPoint(160, 120));  // touch up inside asks for the keyboard: nothing to open
    box->removeFromParent();
}

}  // namespace
